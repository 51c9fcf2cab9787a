#include "game/shell/test.hpp"

void test::test_back() {
    // That scene is not in this build: the engine refuses the load with its one error line and the
    // game stays in the scene it is in.
    eng::load_scene(kScene);
}

const eng::MethodTable& test::methods() const {
    static const auto t = eng::MethodTable::of<test>({
        {"test_back", &test::test_back},
    });
    return t;
}
