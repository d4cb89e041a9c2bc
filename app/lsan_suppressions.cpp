// Leak-checker suppressions for sanitizer builds: memory that system libraries keep until
// the process ends (the session bus and font configuration that Qt opens).
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n"
           "leak:libfontconfig.so\n";
}
