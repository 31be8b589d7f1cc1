// The program's entry point.
#include "app/startup.hpp"

int main() { orlune::run_application(); }
