# find_package(Kordel): the installed KORDEL library as the imported target Kordel::kordel,
# with kordel.h on its include path.
include(${CMAKE_CURRENT_LIST_DIR}/KordelTargets.cmake)
