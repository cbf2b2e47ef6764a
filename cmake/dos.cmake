# SPDX-License-Identifier: MIT
# LINEPAT.COM: the same driver, built with the machine's g++ for a PC
# under DOS (16-bit real mode, 80386 or later), with the DOS platform.
#
# The driver is compiled twice, its namespace renamed for each: once with
# real arithmetic on the x87, once with it in software (-msoft-float);
# start-up picks one. GNU ld places everything at 100h and writes a flat
# binary.

include(${CMAKE_CURRENT_LIST_DIR}/dos_flags.cmake)
# The machine's own g++ and ld, also when the rest is cross-compiled.
if(CMAKE_CROSSCOMPILING)
  find_program(LINEPATTERN_DOS_CXX g++ REQUIRED)
  find_program(LINEPATTERN_DOS_LD ld.bfd REQUIRED)
else()
  set(LINEPATTERN_DOS_CXX ${CMAKE_CXX_COMPILER})
  set(LINEPATTERN_DOS_LD ${CMAKE_LINKER})
endif()
set(dos_flags ${LINEPATTERN_DOS_FLAGS} -I${PROJECT_SOURCE_DIR}/src)
set(dos_software_reals -msoft-float -mno-fp-ret-in-387)
set(dos_folder ${CMAKE_CURRENT_BINARY_DIR}/dos)
file(MAKE_DIRECTORY ${dos_folder})

set(dos_objects)
# dos_object(NAME SOURCE [FLAGS...]): one object of the DOS build.
function(dos_object name source)
  set(object ${dos_folder}/${name}.o)
  add_custom_command(OUTPUT ${object}
    COMMAND ${LINEPATTERN_DOS_CXX} ${dos_flags} ${ARGN} -MD -MF ${object}.d -c ${source} -o ${object}
    DEPENDS ${source}
    DEPFILE ${object}.d
    COMMENT "DOS: ${name}.o"
    VERBATIM)
  set(dos_objects ${dos_objects} ${object} PARENT_SCOPE)
endfunction()

set(dos_source ${PROJECT_SOURCE_DIR}/src/platform/dos)
dos_object(start ${dos_source}/start.S)
dos_object(main ${dos_source}/main.cpp)
dos_object(run_time ${dos_source}/run_time.cpp)
dos_object(soft_reals ${dos_source}/soft_reals.cpp ${dos_software_reals})
dos_object(soft_reals_calls ${dos_source}/soft_reals_calls.cpp ${dos_software_reals})
foreach(variant coprocessor software_reals)
  if(variant STREQUAL software_reals)
    set(variant_flags ${dos_software_reals})
  else()
    set(variant_flags)
  endif()
  set(renamed -Dlinepattern=linepattern_${variant})
  dos_object(driver_entry_${variant} ${dos_source}/driver_entry.cpp ${variant_flags} ${renamed}
             -DLINEPATTERN_ENTRY=run_with_${variant})
  foreach(part ${LINEPATTERN_DRIVER_PARTS})
    dos_object(${part}_${variant} ${PROJECT_SOURCE_DIR}/src/driver/${part}.cpp ${variant_flags} ${renamed})
  endforeach()
endforeach()

set(dos_program ${CMAKE_CURRENT_BINARY_DIR}/LINEPAT.COM)
add_custom_command(OUTPUT ${dos_program}
  COMMAND ${LINEPATTERN_DOS_LD} -m elf_i386 -T ${dos_source}/linepat.ld -Map ${dos_folder}/LINEPAT.map
          -o ${dos_program} ${dos_objects}
  DEPENDS ${dos_objects} ${dos_source}/linepat.ld
  COMMENT "DOS: LINEPAT.COM"
  VERBATIM)
add_custom_target(linepat_com ALL DEPENDS ${dos_program})
