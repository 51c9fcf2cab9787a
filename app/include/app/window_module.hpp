#pragma once
// The one entry point of the window module (libcheetah_window.so), looked up by name after the
// executable loads it. The caller owns the front end it returns.
#include "app/frontend.hpp"

extern "C" {
using CheetahWindowFactory = app::Frontend* (*)(const app::FrontendChoice*);
app::Frontend* cheetah_make_window_frontend(const app::FrontendChoice* choice);
}

namespace app {

// The module's file beside the running executable (/proc/self/exe), the only place it is loaded
// from: a path from the environment or the working directory would let outside input choose the
// code that runs.
std::filesystem::path window_module_path();

}  // namespace app
