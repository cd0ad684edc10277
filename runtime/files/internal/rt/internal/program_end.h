// What the files layer does when the program ends.
#pragma once

namespace rt {

// Every file still open is closed when the program ends.
void closeAllFilesAtEnd();

}  // namespace rt
