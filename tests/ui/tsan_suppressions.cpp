// Qt's image code converts images on Qt's own thread pool inside libQt6Gui and libQt6Core,
// which are not built with ThreadSanitizer: their memory copies there look racy to the tool
// although Qt synchronises them. Copies made by those libraries are not checked;
// everything built here still is.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libQt6Gui.so.6\n"
           "called_from_lib:libQt6Core.so.6\n";
}
