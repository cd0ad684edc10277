// The record of the temporary file under way, reached from a source of its
// own: its namespace shares a name with the file table's accessor, so the
// two headers cannot meet in one source.
#include "pending_temp_file.h"

namespace rt::detail {

void notePendingTemp(const char* path) noexcept { files::setPendingTempFile(path); }
void forgetPendingTemp() noexcept { files::clearPendingTempFile(); }

}  // namespace rt::detail
