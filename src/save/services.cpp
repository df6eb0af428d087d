#include "services.h"

namespace tovix::save {

std::string AsciiCaseFold::Fold(std::string_view text) const {
    std::string folded(text);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

const AsciiCaseFold& AsciiCaseFold::Instance() {
    static const AsciiCaseFold instance;
    return instance;
}

}  // namespace tovix::save
