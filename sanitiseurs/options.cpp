// Run-time options of the sanitizers, built into every binary of a
// PDA_SANITISEURS build so that ctest, scripts and a plain run all get them.
// ASAN_OPTIONS and UBSAN_OPTIONS in the environment still add to them.

extern "C" {

// Declared by the sanitizers' runtime, which calls them at start.
const char* __asan_default_options();
const char* __lsan_default_suppressions();
const char* __ubsan_default_options();

// intercept_tls_get_addr=0: up to GCC 13 the runtime takes some thread-local
// blocks of a library loaded at run time (the client library's) for a layout
// glibc dropped long ago, reads a wrong address from them, and the leak
// check's tracer dies at exit now and then, with no leak to report.
const char* __asan_default_options()
{
    return "detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
           ":intercept_tls_get_addr=0";
}

// The only leak suppressed: on an X display with no D-Bus session bus, Qt asks
// libdbus for one and libdbus keeps a buffer of its own until the process ends.
const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

const char* __ubsan_default_options()
{
    return "print_stacktrace=1";
}

}
