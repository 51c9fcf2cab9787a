#include "app/frontend.hpp"

namespace app {

std::unique_ptr<Frontend> make_frontend() {
    return std::make_unique<NullFrontend>();
}

}  // namespace app
