#include <iostream>
#include <string>

// Linked without -static, so it imports libstdc++-6.dll.
int main (int argc, char**)
{
    std::cout << std::string (static_cast<size_t> (argc), '.') << '\n';
}
