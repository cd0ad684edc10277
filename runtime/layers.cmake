# The runtime's layers, the one table of them, from the bottom up, and the
# layers each links (only ones listed before it). A layer sees the headers of
# the layers it reaches through its links, and its code may call theirs;
# nothing else. The libraries' links and include directories
# (runtime/CMakeLists.txt, through cmake/RuntimeLayers.cmake), the include
# check (tests/architecture/check_layers.cmake), the link of each layer on its
# own and the table in docs/architecture.md all follow it.

set(RUNTIME_LAYERS core files terminal controls desktop program)

set(RUNTIME_LAYER_LINKS_core)
set(RUNTIME_LAYER_LINKS_files core)
set(RUNTIME_LAYER_LINKS_terminal core)
set(RUNTIME_LAYER_LINKS_controls core)
set(RUNTIME_LAYER_LINKS_desktop controls files)
set(RUNTIME_LAYER_LINKS_program desktop terminal files)
