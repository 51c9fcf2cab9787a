#include <iostream>
#include <string>
#include <vector>

#include "app/app.hpp"

#ifdef CHEETAH_UBSAN
// A sanitizer build run by hand or by CI without the test preset's environment: an
// undefined-behaviour finding aborts, so it can never pass for exit 1, a failed script line.
// UBSAN_OPTIONS still overrides these.
extern "C" const char* __ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1:abort_on_error=1";
}
#endif

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return app::run_main(args, std::cout, std::cerr);
}
