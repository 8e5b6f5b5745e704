# What a Windows program of ours needs beside it to start: Qt's DLLs, the
# platform and style plugins in the folders Qt looks for them in, and the
# mingw runtime. Copied into bin/ at build time, so that the programs and the
# tests run from the build tree under wine as from an unpacked copy. The
# minimal platform is tervalo-chart's for --export, which needs no display.
set(TERVALO_QT_RUNTIME_DLLS Qt6Core Qt6Gui Qt6Widgets Qt6Test)
set(TERVALO_QT_RUNTIME_PLUGINS platforms/qwindows platforms/qminimal styles/qwindowsvistastyle)
# The tests that draw without a display ask for the offscreen platform.
if(TERVALO_BUILD_TESTS)
  list(APPEND TERVALO_QT_RUNTIME_PLUGINS platforms/qoffscreen)
endif()
set(TERVALO_MINGW_RUNTIME_DLLS libgcc_s_seh-1 libstdc++-6 libwinpthread-1)

function(tervalo_windows_runtime)
  get_target_property(qt_core_dll Qt6::Core IMPORTED_LOCATION_RELEASE)
  if(NOT qt_core_dll)
    get_target_property(qt_core_dll Qt6::Core IMPORTED_LOCATION)
  endif()
  get_filename_component(qt_bin ${qt_core_dll} DIRECTORY)
  get_filename_component(qt_prefix ${qt_bin} DIRECTORY)

  set(copies)
  foreach(dll IN LISTS TERVALO_QT_RUNTIME_DLLS)
    list(APPEND copies ${qt_bin}/${dll}.dll .)
  endforeach()
  foreach(plugin IN LISTS TERVALO_QT_RUNTIME_PLUGINS)
    get_filename_component(folder ${plugin} DIRECTORY)
    list(APPEND copies ${qt_prefix}/plugins/${plugin}.dll ${folder})
  endforeach()
  foreach(dll IN LISTS TERVALO_MINGW_RUNTIME_DLLS)
    # Where the compiler keeps it: libgcc and libstdc++ by the compiler's
    # version, winpthread with the mingw-w64 libraries.
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}.dll
                    OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${found}")
      find_file(found_${dll} ${dll}.dll PATHS /usr/${TERVALO_MINGW}/lib NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
      set(found ${found_${dll}})
    endif()
    if(NOT EXISTS "${found}")
      message(FATAL_ERROR "${dll}.dll not found beside ${CMAKE_CXX_COMPILER}")
    endif()
    list(APPEND copies ${found} .)
  endforeach()

  set(outputs)
  set(commands)
  while(copies)
    list(POP_FRONT copies source folder)
    get_filename_component(name ${source} NAME)
    set(target ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${folder}/${name})
    list(APPEND outputs ${target})
    list(APPEND commands COMMAND ${CMAKE_COMMAND} -E copy_if_different ${source} ${target})
  endwhile()
  add_custom_command(OUTPUT ${outputs} ${commands} COMMENT "Copying Qt and the mingw runtime into bin/" VERBATIM)
  add_custom_target(tervalo_windows_runtime ALL DEPENDS ${outputs})
endfunction()
