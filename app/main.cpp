#include <cstdio>
int main() {
    std::puts("cheetah " CHEETAH_VERSION);
    return 0;
}
