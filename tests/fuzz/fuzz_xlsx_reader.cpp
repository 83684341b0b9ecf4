// The workbook reader on arbitrary bytes: a clean result or a clean error, within its limits.
#include "app/ZirXlsxReader.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ZirWorkbookLimits limits;
    limits.maxFileSize = 1 << 20;
    limits.maxPartSize = 4 << 20;
    limits.maxTotalSize = 16 << 20;
    limits.maxCells = 100000;
    limits.maxSharedStrings = 100000;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    ZirXlsxContent content;
    QString error;
    if (!zirReadXlsxData(bytes, limits, &content, &error)) {
        if (error.isEmpty() || !content.sheets.isEmpty())
            std::abort();  // a failure always says why and leaves nothing behind
        return 0;
    }
    qint64 cells = 0;
    for (const ZirXlsxSheet &sheet : qAsConst(content.sheets)) {
        for (auto it = sheet.cells.cbegin(); it != sheet.cells.cend(); ++it) {
            const int row = int(it.key() >> 16);
            const int column = int(it.key() & 0xFFFF);
            if (row < 1 || row > ZirSheetMaxRows || column < 1 || column > ZirSheetMaxColumns)
                std::abort();
            ++cells;
        }
    }
    if (cells > limits.maxCells || (!content.sheets.isEmpty() && content.activeSheet >= content.sheets.size()))
        std::abort();
    return 0;
}
