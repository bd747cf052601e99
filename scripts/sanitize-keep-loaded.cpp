// Preloaded into every process of the sanitizer run (scripts/sanitize.sh): dlclose() leaves the
// library loaded. LeakSanitizer checks at exit; a library unloaded before that (Mesa's OpenGL
// driver is closed with the X display) takes its globals, which still point to its allocations,
// and its symbols with it, so those allocations would be reported as leaks of an unknown module.
extern "C" int dlclose(void*)
{
    return 0;
}
