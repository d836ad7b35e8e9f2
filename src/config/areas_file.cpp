// Placeholder until the areas reader lands.
#include "config/areas_file.h"

namespace ek {

void ReadAreasFile(RunState&) {}
int ActivateArea(RunState&, std::string_view, int) { return 1; }

}  // namespace ek
