// Run-time options of the sanitizers, built into every binary of a
// PDA_SANITISEURS build so that ctest, scripts and a plain run all get them.
// ASAN_OPTIONS and UBSAN_OPTIONS in the environment still add to them.

extern "C" {

const char* __asan_default_options()
{
    return "detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1";
}

const char* __ubsan_default_options()
{
    return "print_stacktrace=1";
}

}
