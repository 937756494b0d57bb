# kelvura_area(<target> [DEPS <targets>...] [EXCLUDE <subfolders>...] [NO_QT | WIDGETS])
# Builds every .cpp/.h below the current folder (except the excluded subfolders)
# into a static library. Headers are included by their path below src/.
#
# Qt Core, Gui and Network are linked unless NO_QT; Qt Widgets only with WIDGETS.
# Libraries below the screens are built without it, so a Widgets header included
# there does not compile: the screen code lives in the ui/ subfolders and the
# screen areas (results, account, home, app).
function(kelvura_area target)
  cmake_parse_arguments(A "NO_QT;WIDGETS" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(ex IN LISTS A_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${ex}/")
  endforeach()
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  set(cpps ${srcs})
  list(FILTER cpps INCLUDE REGEX "\\.cpp$")
  if(cpps)
    add_library(${target} STATIC ${srcs})
    set(scope PUBLIC)
  else()
    add_library(${target} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${target} ${scope} ${CMAKE_SOURCE_DIR}/src ${KELVURA_GENERATED_DIR})
  if(NOT A_NO_QT)
    target_link_libraries(${target} ${scope} Qt6::Core Qt6::Gui Qt6::Network)
  endif()
  if(A_WIDGETS)
    target_link_libraries(${target} ${scope} Qt6::Widgets)
  endif()
  if(A_DEPS)
    target_link_libraries(${target} ${scope} ${A_DEPS})
  endif()
  if(A_NO_QT AND cpps)
    set_target_properties(${target} PROPERTIES AUTOMOC OFF)
  endif()
endfunction()
