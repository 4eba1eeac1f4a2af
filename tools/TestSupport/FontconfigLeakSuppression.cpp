// fontconfig keeps blocks of its parsed configuration unreachable once the font database
// has started (outside our code and Qt's); LeakSanitizer is told to ignore them here.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
