// The version string of this build, placed in a section of its own so that the file
// version of our executables can be read from the file itself (see FileVersion.h).
#ifndef ZEP_FILE_VERSION
#define ZEP_FILE_VERSION "0.0.0.0"
#endif

// External linkage and "retain" keep the section even when unreferenced sections are dropped.
extern "C" [[gnu::used, gnu::retain, gnu::section(".zepversion")]] const char zep_file_version[] = ZEP_FILE_VERSION;
