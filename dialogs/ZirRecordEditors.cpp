/*
 * Keeps one Binding per editor, holding a show and a store closure over a field's getter and
 * setter, plus an edited flag. The add* methods create the binding and connect the editor's change
 * signal to markEdited(). showAll() runs every show with m_showing set, so the signals fired by
 * filling the editors mark nothing. Only a later user change sets the flag, and storeEdited() then
 * runs store for the flagged bindings alone.
 */
#include "dialogs/ZirRecordEditors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSpinBox>

// Returns a reference into m_bindings that stays valid only until the next append may reallocate.
// Each add* uses it only within its own call.
ZirRecordEditors::Binding &ZirRecordEditors::add(QWidget *editor)
{
    Binding b;
    b.editor = editor;
    m_bindings.append(b);
    // A reference into the vector stays valid only until the next append may reallocate; each add*
    // method uses it only within its own call.
    return m_bindings.last();
}

ZirRecordEditors::~ZirRecordEditors()
{
    // The connection handles are kept because the lambdas capture `this`. Cutting them here stops
    // an editor that outlives this object from calling markEdited on a destroyed object.
    for (const Binding &b : m_bindings)
        QObject::disconnect(b.connection);
}

template <class Box, class Signal>
void ZirRecordEditors::watch(Binding &binding, Box *box, Signal signal)
{
    // The box is the lambda's context object, so the connection also ends when the box is
    // destroyed.
    binding.connection = QObject::connect(box, signal, box, [this, box]() { markEdited(box); });
}

void ZirRecordEditors::markEdited(QWidget *editor)
{
    // Set only during showAll(): values filled in by code are not user edits.
    if (m_showing)
        return;
    // No break: every binding on the same editor is marked.
    for (Binding &b : m_bindings) {
        if (b.editor == editor)
            b.edited = true;
    }
}

void ZirRecordEditors::addSpinBox(QSpinBox *box, GetInt get, SetInt set)
{
    Binding &b = add(box);
    // The bound is applied in qint64 before the int cast. A field of 70000 in a box with a maximum
    // of 65535 shows 65535. Because the edited flag stays false, storeEdited() never writes the
    // 65535 back.
    b.show = [box, get]() { box->setValue(int(qBound<qint64>(box->minimum(), get(), box->maximum()))); };
    b.store = [box, set]() { set(box->value()); };
    watch(b, box, QOverload<int>::of(&QSpinBox::valueChanged));
}

void ZirRecordEditors::addDoubleSpinBox(QDoubleSpinBox *box, GetFloat get, SetFloat set)
{
    Binding &b = add(box);
    b.show = [box, get]() {
        const double v = double(get());
        // A NaN field is the only value for which v == v is false.
        box->setValue(v == v ? v : 0.0); // NaN shows as 0; untouched, the field keeps its bytes
    };
    b.store = [box, set]() { set(float(box->value())); };
    watch(b, box, QOverload<double>::of(&QDoubleSpinBox::valueChanged));
}

void ZirRecordEditors::addCheckBox(QCheckBox *box, GetInt get, SetInt set, qint64 checkedValue,
                                   qint64 uncheckedValue)
{
    Binding &b = add(box);
    b.show = [box, get, checkedValue]() { box->setChecked(get() == checkedValue); };
    // Any field value other than checkedValue shows unchecked. Storing writes only one of the two
    // given values.
    b.store = [box, set, checkedValue, uncheckedValue]() { set(box->isChecked() ? checkedValue : uncheckedValue); };
    watch(b, box, &QCheckBox::toggled);
}

void ZirRecordEditors::addHexComboBox(QComboBox *box, const QStringList &items, GetInt get, SetInt set)
{
    Binding &b = add(box);
    b.show = [box, items, get]() {
        // Clearing and refilling fires currentIndexChanged, which showAll()'s m_showing flag
        // suppresses.
        box->clear();
        for (const QString &item : items)
            box->addItem(item, item.mid(2).toInt(nullptr, 16));
        const qint64 value = get();
        int index = box->findData(int(value));
        if (index < 0) {
            // A field value that is not in the list, for example 7 with no "0x07" item, gets its
            // own item "0x07", so the shown value stays exact.
            box->addItem(hexText(value, 2), int(value));
            index = box->count() - 1;
        }
        box->setCurrentIndex(index);
    };
    b.store = [box, set]() { set(box->currentData().toInt()); };
    watch(b, box, QOverload<int>::of(&QComboBox::currentIndexChanged));
}

void ZirRecordEditors::showAll()
{
    m_showing = true;
    for (Binding &b : m_bindings) {
        b.show();
        // The flag is reset after show(), so any marking during filling is discarded as well.
        b.edited = false;
    }
    m_showing = false;
}

void ZirRecordEditors::storeEdited()
{
    for (const Binding &b : m_bindings) {
        if (b.edited)
            b.store();
    }
}

// Reports the flag of the first binding registered for the editor; false for an editor never
// added.
bool ZirRecordEditors::isEdited(const QWidget *editor) const
{
    for (const Binding &b : m_bindings) {
        if (b.editor == editor)
            return b.edited;
    }
    return false;
}

QString ZirRecordEditors::hexText(qint64 value, int digits)
{
    // The quint64 cast shows a negative value as 64-bit two's complement, so -1 gives
    // "0xffffffffffffffff". `digits` is a minimum width that never truncates: hexText(5, 2) gives
    // "0x05".
    return QStringLiteral("0x%1").arg(quint64(value), digits, 16, QLatin1Char('0'));
}
