#include "rt/internal/program_end.h"

#include "rt/files.h"

namespace rt {

// Every file still open is closed when the program ends.
void closeAllFilesAtEnd() { files().closeAll(); }

}  // namespace rt
