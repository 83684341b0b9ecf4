#pragma once

// Binds the editors of a settings form to the fields of a packed record so that what the user did not
// touch goes back byte for byte: showAll() fills every editor from its field (an editor may show a value
// clamped to its range or rounded to its decimals), and storeEdited() writes back only the fields whose
// editor the user changed since. Fields are reached through getter and setter functions, never through
// pointers into the packed record.
//
//   m_editors.addSpinBox(ui->fpsSpinBox, [this] { return qint64(m_config.fps); },
//                        [this](qint64 v) { m_config.fps = quint32(v); });
//   m_editors.showAll();
//   ...
//   m_editors.storeEdited();

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QSpinBox;
class QWidget;

class ZirRecordEditors
{
public:
    using GetInt = std::function<qint64()>;
    using SetInt = std::function<void(qint64)>;
    using GetFloat = std::function<float()>;
    using SetFloat = std::function<void(float)>;

    ZirRecordEditors() = default;
    ZirRecordEditors(const ZirRecordEditors &) = delete;
    ZirRecordEditors &operator=(const ZirRecordEditors &) = delete;
    // The editors may outlive the bindings (they are children of the dialog): their signals are cut here.
    ~ZirRecordEditors();

    // An integer field in a spin box; an edit stores the spin value.
    void addSpinBox(QSpinBox *box, GetInt get, SetInt set);
    // A float field in a double spin box; an edit stores the spin value as float.
    void addDoubleSpinBox(QDoubleSpinBox *box, GetFloat get, SetFloat set);
    // A flag byte in a check box: checked when the field equals `checkedValue`; an edit stores
    // `checkedValue` or `uncheckedValue`.
    void addCheckBox(QCheckBox *box, GetInt get, SetInt set, qint64 checkedValue = 1, qint64 uncheckedValue = 0);
    // A byte offered as a fixed list of hexadecimal items ("0x01", ...): the item whose text is "0x" and
    // the field as two lower-case hex digits is current; a value that is not in the list is shown as an
    // extra item of its own. An edit stores the chosen item's value.
    void addHexComboBox(QComboBox *box, const QStringList &items, GetInt get, SetInt set);

    // Fills every editor from its field; afterwards no editor counts as edited.
    void showAll();
    // Writes back the fields of the editors the user changed since showAll().
    void storeEdited();
    bool isEdited(const QWidget *editor) const;

    // "0x" and `value` as `digits` lower-case hexadecimal digits.
    static QString hexText(qint64 value, int digits);

private:
    struct Binding
    {
        QWidget *editor = nullptr;
        std::function<void()> show;
        std::function<void()> store;
        bool edited = false;
        QMetaObject::Connection connection;
    };
    Binding &add(QWidget *editor);
    template <class Box, class Signal> void watch(Binding &binding, Box *box, Signal signal);
    void markEdited(QWidget *editor);

    QVector<Binding> m_bindings;
    bool m_showing = false;
};
