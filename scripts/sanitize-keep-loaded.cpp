// Preloaded, in the sanitizer runs, into the processes of the tests that run the web engine or
// draw with OpenGL on an X server (plenora_keep_libraries_loaded in cmake/PlenoraTargets.cmake):
// dlclose() leaves the library loaded. LeakSanitizer checks at exit; a library unloaded before
// that (Mesa's OpenGL driver is closed with the X display) takes its globals, which still point
// to its allocations, and its symbols with it, so those allocations would be reported as leaks
// of an unknown module.
extern "C" int dlclose(void*)
{
    return 0;
}
