/*
 * Lets the user read, edit and write chip registers from a factory chosen by the register type,
 * with each step logged as a line in the text browser. The Configure button reads one register,
 * offers its fields as comma-separated hexadecimal values, checks every value against its field
 * mask and writes the merged value back. Export reads every register into a new xlsx workbook, one
 * row per register. Import writes each row of such a workbook back to the chip. A read with no
 * reply stops an export, and a write with no reply stops an import.
 */
#include "dialogs/ZirRegisterConfDlg.h"

#include "app/ZirUtils.h"
#include "app/ZirWorkbook.h"
#include "bll/ZirBll.h"
#include "dialogs/ZirDialogSupport.h"
#include "dialogs/ZirMessageBox.h"
#include "register/RegisterBase.h"
#include "register/ZirRegisterFactory.h"

#include <QCompleter>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The text logged by every action that finds the serial link not connected.
const QString TextNotConnected = QStringLiteral("串口未连接，请先连接串口！！");

QString hex(quint32 v, int digits)
{
    // Lower-case, zero-padded to `digits`; a wider value is not cut.
    return QStringLiteral("%1").arg(v, digits, 16, QLatin1Char('0'));
}

// Asks whether the existing file at path may be replaced; No is the default.
bool confirmReplace(QWidget *parent, const QString &title, const QString &path)
{
    const QString text = QStringLiteral("文件 %1 已存在，是否替换？").arg(QFileInfo(path).fileName());
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    // No is the default, so pressing Enter keeps the existing file.
    box.setDefaultButton(QMessageBox::No);
    // The file name is shown as plain text, never as markup.
    box.setTextFormat(Qt::PlainText);
    return box.exec() == QMessageBox::Yes;
}

} // namespace

void ZirRegisterConfDlgUi::setupUi(QDialog *dialog)
{
    dialog->setObjectName(QStringLiteral("RegisterConfDlg"));
    dialog->setFixedSize(600, 400);
    verticalLayout = new QVBoxLayout(dialog);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(6);
    verticalLayout->setContentsMargins(11, 11, 11, 11);
    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(6);
    horizontalLayout->setContentsMargins(6, 6, 6, 6);
    writeLineEdit = new QLineEdit(dialog);
    writeLineEdit->setObjectName(QStringLiteral("writeLineEdit"));
    horizontalLayout->addWidget(writeLineEdit);
    // Every button goes into the top row next to the line edit, in call order.
    const auto button = [&](const char *name, const QString &text) {
        auto *b = new QPushButton(text, dialog);
        b->setObjectName(QLatin1String(name));
        b->setMinimumHeight(20);
        horizontalLayout->addWidget(b);
        return b;
    };
    btnRgConf = button("btnRgConf", QStringLiteral("配置"));
    btnRgExport = button("btnRgExport", QStringLiteral("导出"));
    btnRgImport = button("btnRgImport", QStringLiteral("导入"));
    verticalLayout->addLayout(horizontalLayout);
    textBrowser = new QTextBrowser(dialog);
    textBrowser->setObjectName(QStringLiteral("textBrowser"));
    QSizePolicy policy = textBrowser->sizePolicy();
    policy.setVerticalPolicy(QSizePolicy::Expanding);
    textBrowser->setSizePolicy(policy);
    verticalLayout->addWidget(textBrowser);
    dialog->setWindowTitle(QStringLiteral("寄存器配置"));
    // Connects the on_<objectName>_clicked slots by object name, so the names given above must
    // stay equal to the slot names.
    QMetaObject::connectSlotsByName(dialog);
}

ZirRegisterConfDlg::ZirRegisterConfDlg(QWidget *parent)
    : QDialog(parent, Qt::WindowCloseButtonHint)
    , m_ui(new ZirRegisterConfDlgUi)
    , m_registerType(ZirBll::instance()->getRegisterType())
{
    m_ui->setupUi(this);
    ZirRegisterFactory *factory = ZirRegisterFactory::Instance(m_registerType);
    // The completer offers the register names and all field names, matched anywhere in the text.
    QStringList words = factory->getRegisterNames();
    for (RegisterBase *r : factory->getRegisterList())
        words += r->m_fieldNames;
    auto *completer = new QCompleter(words, m_ui->writeLineEdit);
    completer->setFilterMode(Qt::MatchContains);
    m_ui->writeLineEdit->setCompleter(completer);
}

ZirRegisterConfDlg::~ZirRegisterConfDlg()
{
    delete m_ui;
}

QString ZirRegisterConfDlg::exportValueText(quint32 value)
{
    // The value has 32 bits but 16 digits are written, so the first 8 are always zero: 0x1a gives
    // "0x000000000000001a".
    return QStringLiteral("0x") + hex(value, 16);
}

bool ZirRegisterConfDlg::parseImportValue(const QVariant &cell, quint32 *value, QString *reason)
{
    if (!cell.isValid() || cell.isNull()) {
        *reason = QStringLiteral("empty value");
        return false;
    }
    QString text;
    // Numeric cells are turned back into the digits they show and then read as hexadecimal: 1234.0
    // gives "1234" and then 0x1234.
    if (cell.type() == QVariant::Double || cell.type() == QVariant::Int || cell.type() == QVariant::LongLong
        || cell.type() == QVariant::UInt || cell.type() == QVariant::ULongLong) {
        const double d = cell.toDouble();
        // Negative, fractional, infinite and NaN numbers are refused. The 1e15 bound keeps the
        // value far below 2^53, where a double still holds every whole number exactly, so the
        // conversion to qulonglong is exact.
        if (!std::isfinite(d) || d < 0 || d != std::floor(d) || d > 1e15) {
            *reason = QStringLiteral("number cell is not a whole non-negative number");
            return false;
        }
        text = QString::number(qulonglong(d));
    } else {
        text = cell.toString();
    }
    // A cell that holds only spaces is refused like an empty one.
    if (text.trimmed().isEmpty()) {
        *reason = QStringLiteral("empty value");
        return false;
    }
    // Any text that parseHexNumber does not accept is refused here, with no partial value kept.
    if (!parseHexNumber(text, value)) {
        *reason = QStringLiteral("not an unsigned 32-bit hexadecimal number");
        return false;
    }
    return true;
}

void ZirRegisterConfDlg::append(const QString &line)
{
    m_ui->textBrowser->append(line);
}

RegisterBase *ZirRegisterConfDlg::findRegister(const QString &name)
{
    return ZirRegisterFactory::Instance(m_registerType)->getRegister(name);
}

QString ZirRegisterConfDlg::readCommand(RegisterBase *r) const
{
    // The read length is in bytes: for example, 2 units of 2 bytes each read 4 bytes from the
    // register's 16-bit address.
    return r->readCmd(quint16(r->m_address), int(r->m_units) * r->m_unitBytes);
}

void ZirRegisterConfDlg::on_btnRgConf_clicked()
{
    const QString text = m_ui->writeLineEdit->text();
    if (text.isEmpty())
        return;
    // Only the text before the first '.' selects the register, so "REG.field" and "REG" both
    // configure REG.
    const QString name = text.section(QLatin1Char('.'), 0, 0);
    RegisterBase *r = findRegister(name);
    if (!r) {
        // An unknown name goes only to the debug log; the text browser shows nothing.
        qDebug() << "void ZirRegisterConfDlg::on_btnRgConf_clicked()" << " undefine register, name :" << name;
        return;
    }
    ZirBll *bll = ZirBll::instance();
    if (!bll->isConnected()) {
        append(TextNotConnected);
        return;
    }
    const QString readText = readCommand(r);
    append(QStringLiteral("send readCmd: ") + readText);
    bool ok = false;
    const int value = bll->syncReadRegister(readText, &ok);
    // On failure the register object is left unchanged, so the fields offered below always come
    // from a successful read.
    if (!ok) {
        append(QStringLiteral("read register %1 failed (%2), nothing configured.")
                   .arg(name, bll->lastRegisterReplied() ? QStringLiteral("refused") : QStringLiteral("no reply")));
        return;
    }
    append(QStringLiteral("received read answer: ") + hex(quint32(value), 16));
    // Loads the read value into the register object, so getFieldValue returns the chip's current
    // fields.
    r->setValue(uint(value));

    QStringList fields;
    QStringList values;
    for (const QString &entry : r->m_fieldNames) {
        // Field entries have the form "register.field"; everything after the first dot is the
        // field name, in register order.
        const QString field = entry.section(QLatin1Char('.'), 1);
        fields << field;
        values << QStringLiteral("0x") + hex(quint32(r->getFieldValue(field)), 4);
    }
    const QString label = fields.join(QLatin1Char(','));
    bool accepted = false;
    const QString entered = QInputDialog::getText(this, name + QStringLiteral(" config"), label, QLineEdit::Normal,
                                                  values.join(QLatin1Char(',')), &accepted);
    if (!accepted)
        return;
    const QStringList parts = entered.split(QLatin1Char(','));
    // One value is needed per field; any other count writes nothing.
    if (parts.size() != fields.size()) {
        zirMessageBox(nullptr, QStringLiteral("参数输入有误,请重新输入。"));
        return;
    }
    // Every part is checked before any field is assigned.
    QVector<quint32> parsed;
    for (int i = 0; i < parts.size(); ++i) {
        quint32 v = 0;
        if (!parseHexNumber(parts[i], &v)) {
            zirMessageBox(nullptr, QStringLiteral("参数输入有误，请输入16进制数值。"));
            return;
        }
        // A value with bits outside its field is refused, not cut: with a field mask of 0x7, the
        // value 0x9 leaves 0x8 and is refused.
        if ((v & ~r->fieldMask(fields[i])) != 0) {
            zirMessageBox(nullptr, QStringLiteral("参数输入有误，%1 超出字段位宽。").arg(fields[i]));
            return;
        }
        parsed << v;
    }
    for (int i = 0; i < parsed.size(); ++i)
        r->setFieldValue(fields[i], int(parsed[i]));
    // The register value rebuilt from the fields just set, which is what writeValueCmd() sends.
    const uint merged = r->getValue();
    append(QStringLiteral("config %1(%2):(%3), Merged Values : %4").arg(name, label, entered, hex(merged, 8)));
    const QString writeText = r->writeValueCmd();
    append(QStringLiteral("send writeCmd: ") + writeText);
    const int result = bll->syncWriteRegister(writeText);
    // The write result is only logged.
    append(QStringLiteral("received write answer: ") + QString::number(result));
}

void ZirRegisterConfDlg::on_btnRgExport_clicked()
{
    // The register names are fetched before the connection check and the file choice.
    const QStringList names = ZirRegisterFactory::Instance(m_registerType)->getRegisterNames();
    qInfo() << "product: " << int(m_registerType);
    ZirBll *bll = ZirBll::instance();
    if (!bll->isConnected()) {
        append(TextNotConnected);
        return;
    }
    QFileDialog chooser(this, tr("导出为"), QDir::currentPath(), tr("Xlsx Files (*.xlsx);;All Files (*)"));
    chooser.setAcceptMode(QFileDialog::AcceptSave);
    // Cancelling the dialog, or a dialog that returned no file, ends the export before anything is
    // read.
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return;
    const QString chosen = chooser.selectedFiles().constFirst();
    if (chosen.isEmpty())
        return;
    // The suffix is added here, not as the dialog's default suffix: Qt adds that to a platform dialog's
    // name after the dialog asked about replacing it, and to none whose folder holds a dot. The dialog has
    // asked about the name it returned; the name with the suffix added is asked about here.
    QString path = chosen;
    // The suffix test ignores case, so "regs.XLSX" is kept as it is, while "regs" becomes
    // "regs.xlsx".
    if (QFileInfo(chosen).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) != 0) {
        path += QLatin1String(".xlsx");
        // Asks only when the name with the added suffix already exists.
        if (QFileInfo::exists(path) && !confirmReplace(this, chooser.windowTitle(), path))
            return;
    }
    // A fresh workbook: no row of an older file under that name survives.
    ZirWorkbook book(path);
    book.write(1, 1, QStringLiteral("RegisterName"));
    book.write(1, 2, QStringLiteral("value"));
    // Row 1 holds the headers, so register rows start at row 2, in the factory's name order.
    int row = 2;
    int failed = 0;
    for (const QString &name : names) {
        RegisterBase *r = findRegister(name);
        if (!r)
            continue;
        bool ok = false;
        const int value = bll->syncReadRegister(readCommand(r), &ok);
        // A refused read only marks its row. No reply at all ends the whole export, returning
        // before save().
        if (!ok && !bll->lastRegisterReplied()) {
            append(QStringLiteral("export register stopped: register %1 gave no reply, no file written.").arg(name));
            return;
        }
        book.write(row, 1, name);
        if (ok) {
            const QString valueText = exportValueText(quint32(value));
            book.write(row, 2, valueText);
            append(QStringLiteral("export register %1 success, val : %2").arg(name, valueText));
        } else {
            // The row is marked, so an import refuses it instead of writing a value nobody read.
            book.write(row, 2, QStringLiteral("read failed"));
            append(QStringLiteral("export register %1 failed, read refused").arg(name));
            ++failed;
        }
        ++row;
    }
    if (!book.save()) {
        // An empty kept file name means nothing was saved. Otherwise the message names the file
        // that was kept.
        if (book.keptFileName().isEmpty())
            append(QStringLiteral("export register failed, cannot save file: %1 (%2)").arg(path, book.errorString()));
        else
            append(QStringLiteral("export register incomplete, file saved as: %1 (%2)").arg(book.keptFileName(), book.errorString()));
        return;
    }
    // Failed reads do not stop the export; they only change the final message.
    if (failed == 0)
        append(QStringLiteral("export register success, output file: %1").arg(path));
    else
        append(QStringLiteral("export register finished, %1 register(s) failed, output file: %2").arg(failed).arg(path));
}

void ZirRegisterConfDlg::on_btnRgImport_clicked()
{
    // The file is chosen before the connection is checked.
    const QString path = QFileDialog::getOpenFileName(this, tr("导入寄存器"), QString(), tr("xlsx File(*.xlsx)"));
    if (path.isEmpty())
        return;
    ZirBll *bll = ZirBll::instance();
    if (!bll->isConnected()) {
        append(TextNotConnected);
        return;
    }
    ZirWorkbook book(path);
    if (!book.load()) {
        append(QStringLiteral("import register config file(%1) failed: %2").arg(path, book.errorString()));
        return;
    }
    // Reads from row 2 until the first row with an empty name cell, but never past
    // ZirWorkbook::MaxRows.
    for (int row = 2; row <= ZirWorkbook::MaxRows; ++row) {
        const QVariant nameCell = book.read(row, 1);
        if (!nameCell.isValid() || nameCell.isNull() || nameCell.toString().isEmpty())
            break;
        const QString name = nameCell.toString();
        const QVariant valueCell = book.read(row, 2);
        const QString valueText = valueCell.toString();
        RegisterBase *r = findRegister(name);
        // An unknown register skips only its own row.
        if (!r) {
            append(QStringLiteral("import register %1 failed, unknown register").arg(name));
            continue;
        }
        quint32 value = 0;
        QString reason;
        if (!parseImportValue(valueCell, &value, &reason)) {
            append(QStringLiteral("import register %1 refused, val : %2 (%3)").arg(name, valueText, reason));
            continue;
        }
        // Refuses a value wider than the register, so nothing is cut silently.
        if ((value & ~r->widthMask()) != 0) {
            append(QStringLiteral("import register %1 refused, val : %2 (wider than the register)").arg(name, valueText));
            continue;
        }
        // Bits that no field covers (reserved bits often read 1) are not written: the fields are packed.
        const quint32 leftOut = value & ~r->valueMask();
        const QString note = leftOut == 0
            ? QString()
            : QStringLiteral(" (bits 0x%1 left out: no field covers them)")
                  .arg(hex(leftOut, qMin(8, int(r->m_units) * r->m_unitBytes * 2)));
        // The full value is loaded into the register object, and writeValueCmd() builds the write
        // from it.
        r->setValue(value);
        const int result = bll->syncWriteRegister(r->writeValueCmd());
        // Only a result of 0 counts as success.
        if (result == 0) {
            append(QStringLiteral("import register %1 success, val : %2").arg(name, valueText) + note);
        } else if (!bll->lastRegisterReplied()) {
            // Rows after a write with no reply are not attempted.
            append(QStringLiteral("import register stopped: register %1 gave no reply.").arg(name));
            return;
        } else {
            append(QStringLiteral("import register %1 failed, val : %2").arg(name, valueText) + note);
        }
    }
    // The trailing "\r\n" adds a blank line that separates this import's log from the next action.
    append(QStringLiteral("import register config file(%1) finished.").arg(path) + QStringLiteral("\r\n"));
}
