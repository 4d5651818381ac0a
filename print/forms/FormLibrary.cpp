// One of the host's form libraries (labels, COD forms, GCC package printing), built once per
// library with its purpose. The dispatcher needs all four libraries loaded before it prints;
// these three answer the entry points every print library has: ordinal 1 the version,
// ordinal 2 what the library prints.
#include "print/PrintLibraries.h"

ZEP_PRINT_ENTRY const char *ordinal_1()
{
    return ZEP_FILE_VERSION;
}

ZEP_PRINT_ENTRY const char *ordinal_2()
{
    return ZEP_LIBRARY_PURPOSE;
}
