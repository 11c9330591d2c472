/*
 * Turns a mangled type name into the bare class name that ensureComponent gives new scene objects.
 */
#include "core/EnsureComponent.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

std::string demangledTypeName(const char* mangled) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> d(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                             std::free);
    // When demangling fails, the mangled name itself is used.
    std::string name = (status == 0 && d) ? d.get() : mangled;
    // Keeps what follows the last "::", so "a::B" gives "B".
    const size_t colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}
