#include <cstdio>
int main() { std::puts("Vigilor v" VIGILOR_VERSION); return 0; }
