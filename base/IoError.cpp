#include "base/IoError.h"

#include <cstring>

namespace tessil {

std::string IoError::Text() const {
  return "Chyba zápisu souboru " + path + " (" + action + "): " + std::strerror(code);
}

}  // namespace tessil
