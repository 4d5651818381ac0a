// Fuzzes the .DBF header and record reader: any bytes as a table file, every record and
// field read, and an index built over the first character field.
#include "dbf/Index.h"
#include "dbf/Table.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    using namespace zep::dbf;
    // One file per process, named by its id, so that fuzzing processes running side by side do not
    // overwrite each other's input.
    static const std::string path = "/tmp/zep-fuzz-" + std::to_string(::getpid()) + ".dbf";
    std::FILE *f = std::fopen(path.c_str(), "wb");
    // A file that cannot be written skips the input.
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    std::string error;
    auto table = Table::open(path, Table::Mode::ReadOnly, error);
    if (!table)
        return 0;
    // At most 1000 records are read, and an index is built only over the first character or
    // numeric field, and only for a table of at most 1000 records.
    const std::uint32_t limit = std::min<std::uint32_t>(table->recordCount(), 1000);
    for (std::uint32_t r = 1; r <= limit; ++r) {
        const char *rec = table->record(r);
        if (!rec)
            break;
        for (const Field &fld : table->fields()) {
            (void)numberValue(rec, fld);
            (void)logicalValue(rec, fld);
            (void)dateValue(rec, fld);
            std::string text;
            if (fld.type == 'M')
                (void)table->memoText(rec, fld, text, error);
        }
    }
    for (const Field &fld : table->fields()) {
        if (fld.type == 'C' || fld.type == 'N') {
            auto expr = KeyExpression::parse(fld.name, table->fields(), error);
            if (expr && table->recordCount() <= 1000)
                (void)Index::build(*table, std::move(expr), error);
            break;
        }
    }
    // Always 0, so only a crash or a trap stops the run.
    return 0;
}
