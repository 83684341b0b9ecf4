#include "app/ZirWorkbook.h"

#include "app/ZirCLocale.h"
#include "app/ZirWorkbookFiles.h"
#include "app/ZirXlsxReader.h"
#include "app/ZirXlsxStreamWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QVector>

#include <cmath>
#include <limits>

#include <xlsxwriter.h>


namespace {

enum class ValueKind { Empty, Number, Boolean, Text };

ValueKind kindOf(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return ValueKind::Empty;
    switch (value.userType()) {
    case QMetaType::Bool:
        return ValueKind::Boolean;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return std::isfinite(value.toDouble()) ? ValueKind::Number : ValueKind::Empty;
    default:
        return ValueKind::Text;
    }
}

QString sheetNameError(const QString &name, const QStringList &used)
{
    if (name.isEmpty())
        return QStringLiteral("empty sheet name");
    if (name.size() > 31)
        return QStringLiteral("sheet name \"%1\" is longer than 31 characters").arg(name);
    for (const QChar c : name) {
        if (QStringLiteral("[]:*?/\\").contains(c))
            return QStringLiteral("sheet name \"%1\" contains '%2'").arg(name, c);
    }
    if (name.startsWith(QLatin1Char('\'')) || name.endsWith(QLatin1Char('\'')))
        return QStringLiteral("sheet name \"%1\" starts or ends with an apostrophe").arg(name);
    for (const QString &other : used) {
        if (other.compare(name, Qt::CaseInsensitive) == 0)
            return QStringLiteral("sheet name \"%1\" is already used").arg(name);
    }
    return QString();
}

// LibreOffice opens no zip archive with more bytes than this after its end record.
constexpr qint64 MaxBytesAfterEnd = 512;

QString lxwError(lxw_error error)
{
    return QString::fromUtf8(lxw_strerror(error));
}

}  // namespace

class ZirWorkbook::Private
{
public:
    struct Sheet
    {
        QString name;
        ZirCellMap cells;  // Ordinary
    };

    QString fileName;
    Mode mode = Ordinary;
    QString error;
    QString reason;                               // the system's, of the last failed file operation
    QVector<Sheet> sheets;
    int current = -1;
    std::unique_ptr<ZirXlsxStreamWriter> stream;  // ConstantMemory: the workbook being streamed
    bool finished = false;                        // ConstantMemory: saved, nothing more can be written
    bool writeFailed = false;                     // ConstantMemory: a file operation failed
    QString writeReason;                          // ConstantMemory: the system's reason of that failure

    QString kept;                                 // the file that holds the saved workbook
    qint64 keptSize = 0;                          // the workbook's size in it, where it must be cut to it
    qint64 keptTrailing = 0;                      // the bytes after the workbook then

    QString tempName() const { return fileName + QStringLiteral(".part"); }

    bool fail(const QString &text)
    {
        error = text;
        return false;
    }

    // Gives the finished temporary file, whole and on the device, the workbook's name. Where the system
    // refuses, the file stays under the name it has: it holds the workbook all the same.
    bool moveIntoPlace()
    {
        bool renamed = false;
        QString why;
        if (ZirWorkbookFiles::current()->rename(tempName(), fileName, &renamed, &why)) {
            kept = fileName;
            return true;
        }
        reason = why;
        if (!renamed) {
            kept = tempName();
            return fail(QStringLiteral("cannot move %1 to %2: %3").arg(tempName(), fileName, why));
        }
        kept = fileName;
        return fail(QStringLiteral("cannot put the folder of %1 on the device: %2").arg(fileName, why));
    }

    QStringList names() const
    {
        QStringList list;
        for (const auto &s : sheets)
            list << s.name;
        return list;
    }

    // The package file is made at once, so a folder that refuses it is known before anything is written;
    // a writer that could not make it stays, refusing every write.
    bool startStream()
    {
        if (stream)
            return !stream->hasFailed() || fail(stream->failure());
        if (finished)
            return fail(QStringLiteral("the workbook has already been saved"));
        stream.reset(new ZirXlsxStreamWriter(tempName()));
        return stream->open(&error) || streamFailed();
    }

    // Takes the writer's failure, if any, as this workbook's; always false.
    bool streamFailed()
    {
        if (stream && stream->hasFailed()) {
            if (!writeFailed)
                writeReason = stream->failureReason().isEmpty() ? stream->failure() : stream->failureReason();
            writeFailed = true;
            reason = stream->systemReason();
        }
        return false;
    }

    bool addSheet(const QString &name)
    {
        const QString bad = sheetNameError(name, names());
        if (!bad.isEmpty())
            return fail(bad);
        Sheet sheet;
        sheet.name = name;
        if (mode == ConstantMemory) {
            if (!startStream() || !stream->addSheet(name, &error))
                return streamFailed();
        }
        sheets.append(sheet);
        current = sheets.size() - 1;
        return true;
    }

    // Writes one cell of a classified value into a worksheet being built with libxlsxwriter.
    bool writeCell(lxw_worksheet *ws, int row, int column, ValueKind kind, const QVariant &value)
    {
        lxw_error rc = LXW_NO_ERROR;
        const auto r = lxw_row_t(row - 1);
        const auto c = lxw_col_t(column - 1);
        switch (kind) {
        case ValueKind::Empty:
            return true;
        case ValueKind::Number:
            rc = worksheet_write_number(ws, r, c, value.toDouble(), nullptr);
            break;
        case ValueKind::Boolean:
            rc = worksheet_write_boolean(ws, r, c, value.toBool() ? 1 : 0, nullptr);
            break;
        case ValueKind::Text:
            rc = worksheet_write_string(ws, r, c, zirEscapeForXlsx(value.toString()).toUtf8().constData(), nullptr);
            break;
        }
        if (rc != LXW_NO_ERROR)
            return fail(QStringLiteral("cannot write cell (%1, %2): %3").arg(row).arg(column).arg(lxwError(rc)));
        return true;
    }

    bool saveOrdinary()
    {
        // libxlsxwriter formats numbers with the C library: they need the C locale's decimal point.
        const ZirCLocaleScope cLocale;
        const QByteArray temp = QFile::encodeName(tempName());
        lxw_workbook *wb = workbook_new(temp.constData());
        if (!wb)
            return fail(QStringLiteral("cannot create a workbook for %1").arg(fileName));
        bool ok = true;
        QVector<lxw_worksheet *> worksheets;
        for (const auto &sheet : qAsConst(sheets)) {
            lxw_worksheet *ws = workbook_add_worksheet(wb, sheet.name.toUtf8().constData());
            if (!ws) {
                ok = fail(QStringLiteral("cannot add sheet \"%1\"").arg(sheet.name));
                break;
            }
            worksheets.append(ws);
            for (auto it = sheet.cells.cbegin(); ok && it != sheet.cells.cend(); ++it) {
                ok = writeCell(ws, int(it.key() >> 16), int(it.key() & 0xFFFF), kindOf(it.value()), it.value());
            }
            if (!ok)
                break;
        }
        if (ok && current >= 0 && current < worksheets.size())
            worksheet_activate(worksheets.at(current));
        const lxw_error rc = workbook_close(wb);  // also frees the workbook
        if (!ok) {
            QFile::remove(tempName());
            return false;
        }
        if (rc != LXW_NO_ERROR) {
            QFile::remove(tempName());
            return fail(QStringLiteral("cannot save %1: %2").arg(fileName, lxwError(rc)));
        }
        // libxlsxwriter does not notice every failed write of its temporary files (a full disk gives
        // a cut sheet and success): the file counts as saved only once it reads back whole.
        QString readError;
        if (!readsBack(&readError)) {
            QFile::remove(tempName());
            return fail(QStringLiteral("cannot save %1: the written file does not read back (%2)").arg(fileName, readError));
        }
        // On the device before it takes its name. The file holds the whole workbook: should that fail, it is
        // kept under its temporary name.
        QString why;
        ZirWorkbookFiles *files = ZirWorkbookFiles::current();
        const std::unique_ptr<QFile> written = files->openWritten(tempName(), &why);
        if (!written || !files->flushAndClose(*written, &why)) {
            reason = why;
            kept = tempName();
            return fail(QStringLiteral("cannot put %1 on the device: %2").arg(tempName(), why));
        }
        return moveIntoPlace();
    }

    static qint64 valueCount(const ZirCellMap &cells)
    {
        qint64 n = 0;
        for (const QVariant &v : cells) {
            const ValueKind kind = kindOf(v);
            // libxlsxwriter writes an empty text as a blank cell
            n += kind != ValueKind::Empty && !(kind == ValueKind::Text && v.toString().isEmpty());
        }
        return n;
    }

    // The temporary file holds every sheet and every value written.
    bool readsBack(QString *why) const
    {
        qint64 expected = 0;
        for (const auto &sheet : sheets)
            expected += valueCount(sheet.cells);
        ZirWorkbookLimits limits;
        limits.maxFileSize = std::numeric_limits<int>::max() - 2;
        limits.maxPartSize = limits.maxFileSize;
        limits.maxTotalSize = std::numeric_limits<qint64>::max() / 2;
        limits.maxCells = qMax(limits.maxCells, expected);
        limits.maxSharedStrings = qMax(limits.maxSharedStrings, expected);
        ZirXlsxContent content;
        if (!zirReadXlsx(tempName(), limits, &content, why))
            return false;
        qint64 found = 0;
        for (const auto &sheet : qAsConst(content.sheets))
            found += valueCount(sheet.cells);
        if (content.sheets.size() != sheets.size() || found != expected) {
            *why = QStringLiteral("%1 sheets and %2 values instead of %3 and %4")
                       .arg(content.sheets.size()).arg(found).arg(sheets.size()).arg(expected);
            return false;
        }
        return true;
    }

    bool saveStream()
    {
        if (finished)
            return fail(QStringLiteral("the workbook has already been saved"));
        if (!stream)
            startStream();  // nothing written yet; a file that cannot be made shows in finish()
        // A writer that failed still finishes: it keeps what was written before.
        const bool written = stream->finish(current, &error);
        streamFailed();
        if (!written && stream->packageKept()) {
            // Whole, but not cut to its size, on the device or closed: it keeps its temporary name.
            reason = stream->systemReason();
            kept = tempName();
            if (stream->bytesPastEnd() > MaxBytesAfterEnd) {
                keptSize = stream->packageSize();
                keptTrailing = stream->bytesPastPackage();
            }
        }
        stream.reset();  // a package that was not written whole goes with it
        finished = true;
        return written && moveIntoPlace();
    }

    bool streamCell(int row, int column, ValueKind kind, const QVariant &value)
    {
        switch (kind) {
        case ValueKind::Empty:
            return true;
        case ValueKind::Number:
            return stream->writeNumber(current, row, column, value.toDouble(), &error) || streamFailed();
        case ValueKind::Boolean:
            return stream->writeBool(current, row, column, value.toBool(), &error) || streamFailed();
        case ValueKind::Text:
            return stream->writeText(current, row, column, value.toString(), &error) || streamFailed();
        }
        return true;
    }
};

ZirWorkbook::ZirWorkbook(const QString &fileName, Mode mode) : d(new Private)
{
    d->fileName = fileName;
    d->mode = mode;
}

ZirWorkbook::~ZirWorkbook() = default;

QString ZirWorkbook::fileName() const
{
    return d->fileName;
}

ZirWorkbook::Mode ZirWorkbook::mode() const
{
    return d->mode;
}

QString ZirWorkbook::errorString() const
{
    return d->error;
}

QString ZirWorkbook::systemReason() const
{
    return d->reason;
}

bool ZirWorkbook::writeFailed() const
{
    return d->writeFailed;
}

QString ZirWorkbook::writeFailureReason() const
{
    return d->writeReason;
}

bool ZirWorkbook::load(const ZirWorkbookLimits &limits)
{
    d->error.clear();
    if (d->mode != Ordinary)
        return d->fail(QStringLiteral("a constant-memory workbook cannot be loaded"));
    d->sheets.clear();
    d->current = -1;
    ZirXlsxContent content;
    QString error;
    if (!zirReadXlsx(d->fileName, limits, &content, &error))
        return d->fail(QStringLiteral("%1: %2").arg(d->fileName, error));
    for (auto &s : content.sheets) {
        Private::Sheet sheet;
        sheet.name = s.name;
        sheet.cells = std::move(s.cells);
        d->sheets.append(sheet);
    }
    d->current = d->sheets.isEmpty() ? -1 : qBound(0, content.activeSheet, d->sheets.size() - 1);
    return true;
}

bool ZirWorkbook::open(const ZirWorkbookLimits &limits)
{
    d->error.clear();
    if (d->mode == ConstantMemory)
        return d->startStream();
    if (QFileInfo::exists(d->fileName))
        return load(limits);
    return true;
}

bool ZirWorkbook::addSheet(const QString &name)
{
    d->error.clear();
    return d->addSheet(name);
}

bool ZirWorkbook::selectSheet(const QString &name)
{
    d->error.clear();
    for (int i = 0; i < d->sheets.size(); ++i) {
        if (d->sheets.at(i).name == name) {
            d->current = i;
            return true;
        }
    }
    return d->fail(QStringLiteral("no sheet \"%1\"").arg(name));
}

QStringList ZirWorkbook::sheetNames() const
{
    return d->names();
}

QString ZirWorkbook::currentSheetName() const
{
    return d->current >= 0 ? d->sheets.at(d->current).name : QString();
}

bool ZirWorkbook::write(int row, int column, const QVariant &value)
{
    d->error.clear();
    if (row < 1 || row > MaxRows || column < 1 || column > MaxColumns)
        return d->fail(QStringLiteral("cell (%1, %2) is outside the sheet").arg(row).arg(column));
    const ValueKind kind = kindOf(value);
    if (kind == ValueKind::Text && value.toString().size() > MaxTextLength)
        return d->fail(QStringLiteral("text of cell (%1, %2) is longer than %3 characters").arg(row).arg(column).arg(MaxTextLength));
    if (d->mode == ConstantMemory && d->finished)
        return d->fail(QStringLiteral("the workbook has already been saved"));
    if (d->current < 0 && !d->addSheet(QStringLiteral("Sheet1")))
        return false;
    Private::Sheet &sheet = d->sheets[d->current];

    if (d->mode == Ordinary) {
        const quint64 key = zirCellKey(row, column);
        switch (kind) {
        case ValueKind::Empty:
            sheet.cells.remove(key);
            break;
        case ValueKind::Number:
            sheet.cells.insert(key, value.toDouble());
            break;
        case ValueKind::Boolean:
            sheet.cells.insert(key, value.toBool());
            break;
        case ValueKind::Text:
            sheet.cells.insert(key, value.toString());
            break;
        }
        return true;
    }

    return d->streamCell(row, column, kind, value);
}

bool ZirWorkbook::rowsComplete()
{
    d->error.clear();
    if (d->mode != ConstantMemory || !d->stream || d->finished)
        return true;
    return d->stream->rowsComplete(&d->error) || d->streamFailed();
}

bool ZirWorkbook::hasCell(int row, int column) const
{
    if (d->current < 0 || row < 1 || column < 1 || column > MaxColumns)
        return false;
    return d->sheets.at(d->current).cells.contains(zirCellKey(row, column));
}

QVariant ZirWorkbook::read(int row, int column) const
{
    if (d->current < 0 || row < 1 || column < 1 || column > MaxColumns)
        return QVariant();
    return d->sheets.at(d->current).cells.value(zirCellKey(row, column));
}

QString ZirWorkbook::keptFileName() const
{
    return d->kept;
}

qint64 ZirWorkbook::keptWorkbookSize() const
{
    return d->keptSize;
}

qint64 ZirWorkbook::keptTrailingBytes() const
{
    return d->keptTrailing;
}

bool ZirWorkbook::save()
{
    d->error.clear();
    d->kept.clear();
    d->keptSize = 0;
    d->keptTrailing = 0;
    if (!(d->mode == Ordinary ? d->saveOrdinary() : d->saveStream()))
        return false;
    // A failure the save got past (a disk that filled) stays in writeFailed() and systemReason().
    d->error.clear();
    return true;
}
