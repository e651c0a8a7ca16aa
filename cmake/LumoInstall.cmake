# What `cmake --install` puts into the prefix, and so what the Debian package
# holds: the programs, the simulated CAPI controller library, the manual pages
# and, with the desktop program, its menu entry, icons and AppStream metainfo.
# Targets are named here, never the folders they are built in. Included once
# from the top-level CMakeLists.txt after every target is defined.
include(GNUInstallDirs)

# The desktop entry, the metainfo and the icon share this id; the program gives
# it to Qt so that the desktop matches its windows to the entry.
set(LUMO_APP_ID org.lumoconfig.LumoConfig)
set(LUMO_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(LUMO_PACKAGING_OUT ${PROJECT_BINARY_DIR}/packaging)
# The simulated controller is only ever named by its path (LUMO_CAPI_LIBRARY,
# lumo-cli --capi=LIBRARY), so it lies in a folder of the program's own, out of
# the linker's search path (and out of ldconfig's: the package needs no
# maintainer scripts). The manual pages name it.
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(LUMO_INSTALL_PRIVATE_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE}/lumo-config)
else()
  set(LUMO_INSTALL_PRIVATE_LIBDIR lib/lumo-config)
endif()
set(LUMO_INSTALL_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/lumo-config)
set(LUMO_HICOLOR_PNG_SIZES 16 22 24 32 48 64 128 256)
set(LUMO_PACKAGE_MAINTAINER "Lumo Config developers <lumo-config@example.org>"
    CACHE STRING "Maintainer of the Debian package (name <address>)")

find_program(LUMO_GZIP gzip REQUIRED)

# lumo_gzip_file(SOURCE OUTPUT): OUTPUT (NAME.gz) is SOURCE compressed the way
# Debian wants its manual pages and changelogs (best compression, no name or time).
function(lumo_gzip_file source output)
  string(REGEX REPLACE "\\.gz$" "" plain ${output})
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${plain}
    COMMAND ${LUMO_GZIP} -9 -n -f ${plain}
    DEPENDS ${source}
    VERBATIM)
endfunction()

# lumo_manual_page(NAME): NAME.1.gz from packaging/man/NAME.1.in, which may name
# the installed simulated controller (@LUMO_SIM_CAPI_LIBRARY_MAN@, below the prefix).
function(lumo_manual_page name)
  string(REPLACE "-" "\\-" LUMO_SIM_CAPI_LIBRARY_MAN
                 ${LUMO_INSTALL_PRIVATE_LIBDIR}/libcapi20-lumo-sim.so)
  configure_file(${LUMO_PACKAGING_DIR}/man/${name}.1.in ${LUMO_PACKAGING_OUT}/man/${name}.1 @ONLY)
  lumo_gzip_file(${LUMO_PACKAGING_OUT}/man/${name}.1 ${LUMO_PACKAGING_OUT}/${name}.1.gz)
  set(lumo_install_outputs ${lumo_install_outputs} ${LUMO_PACKAGING_OUT}/${name}.1.gz PARENT_SCOPE)
endfunction()

set(lumo_install_outputs)
lumo_manual_page(lumo-cli)
lumo_manual_page(lumo-sim)
configure_file(${LUMO_PACKAGING_DIR}/changelog.in ${LUMO_PACKAGING_OUT}/changelog.configured @ONLY)
lumo_gzip_file(${LUMO_PACKAGING_OUT}/changelog.configured ${LUMO_PACKAGING_OUT}/changelog.gz)
list(APPEND lumo_install_outputs ${LUMO_PACKAGING_OUT}/changelog.gz)

install(TARGETS lumo-cli lumo-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS capi20-lumo-sim LIBRARY DESTINATION ${LUMO_INSTALL_PRIVATE_LIBDIR})
install(FILES ${LUMO_PACKAGING_OUT}/lumo-cli.1.gz ${LUMO_PACKAGING_OUT}/lumo-sim.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${LUMO_PACKAGING_DIR}/copyright ${LUMO_PACKAGING_OUT}/changelog.gz
              ${PROJECT_SOURCE_DIR}/README.md
        DESTINATION ${LUMO_INSTALL_DOCDIR})

if(TARGET lumo-config)
  target_compile_definitions(lumo-config PRIVATE LUMO_APP_ID="${LUMO_APP_ID}")

  # The PNG sizes of the icon theme, drawn from the SVG at build time.
  add_executable(lumo-render-icon ${LUMO_PACKAGING_DIR}/render_icon.cpp)
  target_link_libraries(lumo-render-icon PRIVATE Qt6::Gui Qt6::Svg)
  target_compile_options(lumo-render-icon PRIVATE -Wall -Wextra)
  set(icon_svg ${LUMO_PACKAGING_DIR}/${LUMO_APP_ID}.svg)
  foreach(size IN LISTS LUMO_HICOLOR_PNG_SIZES)
    set(png ${LUMO_PACKAGING_OUT}/icons/${size}x${size}/${LUMO_APP_ID}.png)
    add_custom_command(
      OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${LUMO_PACKAGING_OUT}/icons/${size}x${size}
      COMMAND lumo-render-icon ${icon_svg} ${size} ${png}
      DEPENDS lumo-render-icon ${icon_svg}
      VERBATIM)
    list(APPEND lumo_install_outputs ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  configure_file(${LUMO_PACKAGING_DIR}/${LUMO_APP_ID}.metainfo.xml.in
                 ${LUMO_PACKAGING_OUT}/${LUMO_APP_ID}.metainfo.xml @ONLY)
  lumo_manual_page(lumo-config)

  install(TARGETS lumo-config RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${LUMO_PACKAGING_OUT}/lumo-config.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${icon_svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES ${LUMO_PACKAGING_DIR}/${LUMO_APP_ID}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${LUMO_PACKAGING_OUT}/${LUMO_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

add_custom_target(lumo-install-files ALL DEPENDS ${lumo_install_outputs})
