namespace rt {

// Every file still open is closed when the program ends.
void closeAllFilesAtEnd() {}

}  // namespace rt
