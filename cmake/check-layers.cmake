# Fails when a source file includes a header of a layer above its own.
#   cmake -DROOT=<source tree> -P cmake/check-layers.cmake
# Each folder may include its own headers and those of the layers listed for
# it; an include that names no layer folder (moc output, a test's own
# fixture) is not looked at.

cmake_minimum_required(VERSION 3.25)

if(NOT ROOT)
  message(FATAL_ERROR "check-layers: set ROOT to the source tree")
endif()

# Most specific folders first: a path belongs to the first key it starts with.
set(LAYERS adb/ui logcat/ui tools/ui base settings adb logcat tools updatecheck shell themes update app cli)

set(CORE base settings adb logcat tools updatecheck)
set(ALLOWED_base base)
set(ALLOWED_settings base settings)
set(ALLOWED_adb base settings adb)
set(ALLOWED_logcat base settings adb logcat)
set(ALLOWED_tools base settings tools)
set(ALLOWED_updatecheck base updatecheck)
set(ALLOWED_shell base settings shell)
set(ALLOWED_adb/ui base settings adb shell adb/ui)
set(ALLOWED_logcat/ui base settings adb logcat shell logcat/ui)
set(ALLOWED_tools/ui base settings tools shell tools/ui)
set(ALLOWED_themes ${CORE} shell themes)
set(ALLOWED_update ${CORE} shell update)
set(ALLOWED_app ${LAYERS})
set(ALLOWED_cli ${CORE} cli)

function(layer_of path out)
  foreach(layer IN LISTS LAYERS)
    string(LENGTH "${layer}/" n)
    string(SUBSTRING "${path}" 0 ${n} head)
    if(head STREQUAL "${layer}/")
      set(${out} "${layer}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

set(count 0)
set(checked 0)
foreach(layer IN LISTS LAYERS)
  file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/${layer}/*.h" "${ROOT}/${layer}/*.cpp")
  foreach(source IN LISTS sources)
    layer_of("${source}" own)
    if(NOT own STREQUAL layer)
      continue() # a deeper layer's file, checked under its own key
    endif()
    math(EXPR checked "${checked} + 1")
    file(STRINGS "${ROOT}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" header "${line}")
      layer_of("${header}" target)
      if(target STREQUAL "")
        continue()
      endif()
      if(NOT target IN_LIST ALLOWED_${own})
        message("${source}: includes ${header} (${own} may not include ${target})")
        math(EXPR count "${count} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

if(count GREATER 0)
  message(FATAL_ERROR "layers: ${count} upward include(s) in ${checked} files")
endif()
message("layers: 0 upward include(s) in ${checked} files")
