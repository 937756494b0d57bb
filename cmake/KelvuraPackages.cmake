# Every package the build needs is required: a missing one stops the configure step
# with the Debian package that provides it. tools/setup installs the same list.
#
# kelvura_require_qt(<component>...) and kelvura_require(<package> <debian-package>)
# wrap find_package(... REQUIRED) with that message.

# Qt component -> Debian package.
set(KELVURA_QT_PACKAGE_Core       qt6-base-dev)
set(KELVURA_QT_PACKAGE_Gui        qt6-base-dev)
set(KELVURA_QT_PACKAGE_Widgets    qt6-base-dev)
set(KELVURA_QT_PACKAGE_Network    qt6-base-dev)
set(KELVURA_QT_PACKAGE_Test       qt6-base-dev)
set(KELVURA_QT_PACKAGE_Multimedia qt6-multimedia-dev)
set(KELVURA_QT_PACKAGE_Svg        qt6-svg-dev)

function(kelvura_missing what package)
  message(FATAL_ERROR
    "${what} was not found. Install the Debian package ${package} "
    "(tools/setup installs every package the build needs).")
endfunction()

macro(kelvura_require_qt)
  foreach(component IN ITEMS ${ARGN})
    find_package(Qt6 6.4 QUIET COMPONENTS ${component})
    if(NOT Qt6${component}_FOUND)
      kelvura_missing("Qt 6 component ${component}" "${KELVURA_QT_PACKAGE_${component}}")
    endif()
  endforeach()
endmacro()

macro(kelvura_require package debian_package)
  find_package(${package} QUIET)
  if(NOT ${package}_FOUND)
    kelvura_missing("${package}" "${debian_package}")
  endif()
endmacro()
