/*
 * Shows and writes a KXS2265 chip's SPAD unit selection: eight 16-bit mask registers and the
 * combination-mode register, found by name in the register factory and accessed through the
 * business layer's synchronous requests. The constructor builds the form, places an 8 x 16 grid
 * whose bits follow the unit labels, and reads every register; only when all reads succeed are the
 * grid and AndMode box filled and editing enabled. The mode box writes its register on each click,
 * while masks are written only by OK, which closes the dialog only when all eight writes returned
 * 0.
 */
#include "dialogs/ZirKxs2265SpadUnitSetDlg.h"

#include "bll/ZirBll.h"
#include "dialogs/ZirMessageBox.h"
#include "dialogs/ZirSpadGrid.h"
#include "register/RegisterBase.h"
#include "register/ZirRegisterFactory.h"

#include <QCheckBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString TextFailed = QStringLiteral("设置失败");

RegisterBase *spadRegister(const QString &name)
{
    // Null, after a log line, when the current register type has no register of this name; every
    // caller then gives up or counts a failure.
    RegisterBase *r = ZirRegisterFactory::Instance(ZirBll::instance()->getRegisterType())->getRegister(name);
    if (!r)
        qDebug() << Q_FUNC_INFO << " undefine register, name :" << name;
    return r;
}

QString maskName(int k)
{
    // k 0 to 7 names spad_unit_mask_0 to spad_unit_mask_7.
    return QStringLiteral("spad_unit_mask_%1").arg(k);
}

} // namespace

void ZirKxs2265SpadUnitSetDlgUi::setupUi(QDialog *dialog)
{
    dialog->setObjectName(QStringLiteral("SpadUnitSetDlg"));
    dialog->resize(634, 407);
    verticalLayout = new QVBoxLayout(dialog);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    widget_btns = new QWidget(dialog);
    widget_btns->setObjectName(QStringLiteral("widget_btns"));
    widget_btns->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    verticalLayout->addWidget(widget_btns);
    widget = new QWidget(dialog);
    widget->setObjectName(QStringLiteral("widget"));
    horizontalLayout_2 = new QHBoxLayout(widget);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    checkBox_Mode = new QCheckBox(QStringLiteral("AndMode"), widget);
    checkBox_Mode->setObjectName(QStringLiteral("checkBox_Mode"));
    horizontalLayout_2->addWidget(checkBox_Mode);
    checkBox_selectAll = new QCheckBox(QStringLiteral("全选"), widget);
    checkBox_selectAll->setObjectName(QStringLiteral("checkBox_selectAll"));
    horizontalLayout_2->addWidget(checkBox_selectAll);
    horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout_2->addItem(horizontalSpacer);
    pushButton_OK = new QPushButton(QStringLiteral("确定"), widget);
    pushButton_OK->setObjectName(QStringLiteral("pushButton_OK"));
    horizontalLayout_2->addWidget(pushButton_OK);
    pushButton_Cancel = new QPushButton(QStringLiteral("取消"), widget);
    pushButton_Cancel->setObjectName(QStringLiteral("pushButton_Cancel"));
    horizontalLayout_2->addWidget(pushButton_Cancel);
    verticalLayout->addWidget(widget);
    dialog->setWindowTitle(QStringLiteral("Dialog"));
    // Binds slots named on_<objectName>_<signal>, so the object names set above must match the
    // dialog's slot names.
    QMetaObject::connectSlotsByName(dialog);
}

ZirKxs2265SpadUnitSetDlg::ZirKxs2265SpadUnitSetDlg(QWidget *parent)
    : QDialog(parent, Qt::WindowCloseButtonHint)
    , m_ui(new ZirKxs2265SpadUnitSetDlgUi)
{
    m_ui->setupUi(this);
    setWindowTitle(QStringLiteral("SpadUnit配置"));
    // Unit n (the button's label) is bit n % 16 of spad_unit_mask_(n / 16).
    const ZirSpadGrid::LabelFunction units = ZirSpadGrid::mortonLabels(8);
    // Each button's bit follows its label, so a button labelled 37 sets bit 5 of spad_unit_mask_2.
    m_grid = new ZirSpadGrid(8, 16, units, ZirSpadGrid::labelBits(units));
    m_grid->placeInto(m_ui->widget_btns);
    m_grid->bindSelectAllBox(m_ui->checkBox_selectAll);
    m_loaded = InitData();
    // A failed load disables the grid, both boxes and OK; Cancel stays usable.
    setEditable(m_loaded);
    // When not connected, InitData only logs and no box is shown.
    if (!m_loaded && ZirBll::instance()->isConnected()) {
        // Shown once the dialog is up: the masks on screen are not the chip's.
        QTimer::singleShot(0, this, [this] {
            zirMessageBox(this, QStringLiteral("读取SPAD设置失败，不能修改。"));
        });
    }
}

ZirKxs2265SpadUnitSetDlg::~ZirKxs2265SpadUnitSetDlg()
{
    delete m_ui;
}

void ZirKxs2265SpadUnitSetDlg::setEditable(bool editable)
{
    m_ui->widget_btns->setEnabled(editable);
    m_ui->checkBox_Mode->setEnabled(editable);
    m_ui->checkBox_selectAll->setEnabled(editable);
    m_ui->pushButton_OK->setEnabled(editable);
}

bool ZirKxs2265SpadUnitSetDlg::InitData()
{
    ZirBll *bll = ZirBll::instance();
    if (!bll->isConnected()) {
        qDebug() << Q_FUNC_INFO << "串口未连接，请请连接串口！！";
        return false;
    }
    // Masks are collected here and given to the grid only after the mode read succeeds, so any
    // failure leaves the grid as built.
    QVector<quint16> masks(8, 0);
    for (int k = 0; k < 8; ++k) {
        RegisterBase *r = spadRegister(maskName(k));
        if (!r)
            return false;
        bool ok = false;
        // Each mask is read at its register's full size, m_units times m_unitBytes bytes; only the
        // low 16 bits are kept.
        const int v = bll->syncReadRegister(r->readCmd(quint16(r->m_address), int(r->m_units) * r->m_unitBytes), &ok);
        qDebug() << Q_FUNC_INFO << maskName(k) << ": " << v;
        // A failed read is no mask: nothing is shown as read, so nothing can be written back.
        if (!ok)
            return false;
        masks[k] = quint16(v & 0xFFFF);
    }
    RegisterBase *mode = spadRegister(QStringLiteral("spad_comb_mode"));
    if (!mode)
        return false;
    bool ok = false;
    const int v = bll->syncReadRegister(mode->readCmd(quint16(mode->m_address), 1), &ok);
    qDebug() << Q_FUNC_INFO << "spad_comb_mode: " << v;
    if (!ok)
        return false;
    m_grid->setMasks(masks);
    // Bit 0 clear means AndMode, matching the "00" the mode box writes when checked.
    m_ui->checkBox_Mode->setChecked((v & 1) == 0);
    return true;
}

quint16 ZirKxs2265SpadUnitSetDlg::mask(int k) const
{
    // QVector::value gives 0 for an index outside the grid's masks.
    return m_grid->masks().value(k);
}

bool ZirKxs2265SpadUnitSetDlg::checkIsAllSelected()
{
    return m_grid->isAllSelected();
}

void ZirKxs2265SpadUnitSetDlg::on_checkBox_selectAll_clicked(bool checked)
{
    m_grid->setAllChecked(checked);
}

void ZirKxs2265SpadUnitSetDlg::on_checkBox_Mode_clicked(bool checked)
{
    RegisterBase *r = spadRegister(QStringLiteral("spad_comb_mode"));
    if (!r)
        return;
    // Written at once, not on OK: checked writes "00", unchecked "01".
    const QString text = r->writeCmd(quint16(r->m_address), checked ? QStringLiteral("00") : QStringLiteral("01"));
    const int result = ZirBll::instance()->syncWriteRegister(text);
    qDebug() << Q_FUNC_INFO << "write spad_comb_mode result:" << result;
    if (result != 0) {
        // The chip keeps its mode: so does the box.
        m_ui->checkBox_Mode->setChecked(!checked);
        zirMessageBox(this, TextFailed);
    }
}

void ZirKxs2265SpadUnitSetDlg::on_pushButton_OK_clicked()
{
    if (!m_loaded)
        return;
    // A missing register or failed write does not stop the loop: the remaining masks are still
    // written, and the dialog stays open with the failure message.
    bool allWritten = true;
    for (int k = 0; k < 8; ++k) {
        RegisterBase *r = spadRegister(maskName(k));
        if (!r) {
            allWritten = false;
            continue;
        }
        r->setValue(mask(k));
        // Hex padded to two digits per register byte: a 2-byte register holding 0x40 gives "0040".
        const QString hex = QStringLiteral("%1").arg(r->getValue(), int(r->m_units) * r->m_unitBytes * 2, 16,
                                                     QLatin1Char('0'));
        const int result = ZirBll::instance()->syncWriteRegister(r->writeCmd(quint16(r->m_address), hex));
        qDebug() << Q_FUNC_INFO << maskName(k) << "write result:" << result;
        allWritten = allWritten && result == 0;
    }
    if (!allWritten) {
        zirMessageBox(this, TextFailed);
        return;
    }
    // done(1) is QDialog::Accepted; Cancel's done(0) is Rejected.
    done(1);
}

void ZirKxs2265SpadUnitSetDlg::on_pushButton_Cancel_clicked()
{
    done(0);
}
