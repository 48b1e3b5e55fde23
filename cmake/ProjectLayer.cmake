# project_add_layer(NAME <target> SOURCES ... [DEPENDS ...] [PRIVATE_DEPENDS ...] [SHARED])
#   A platform layer or component library: include/ is public, src/ private.
# project_add_tests(NAME <target> SOURCES ... [DEPENDS ...] [LABEL <label>])
#   One GoogleTest executable registered with CTest under a label.
function(project_add_layer)
  cmake_parse_arguments(L "SHARED;INTERFACE" "NAME" "SOURCES;DEPENDS;PRIVATE_DEPENDS" ${ARGN})
  if(L_INTERFACE)
    add_library(${L_NAME} INTERFACE)
    target_include_directories(${L_NAME} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_link_libraries(${L_NAME} INTERFACE ${L_DEPENDS})
    return()
  endif()
  if(L_SHARED)
    add_library(${L_NAME} SHARED ${L_SOURCES})
  else()
    add_library(${L_NAME} STATIC ${L_SOURCES})
  endif()
  target_include_directories(${L_NAME}
    PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
    PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${L_NAME} PUBLIC ${L_DEPENDS} PRIVATE ${L_PRIVATE_DEPENDS})
endfunction()

function(project_add_tests)
  cmake_parse_arguments(T "" "NAME;LABEL" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_DEPENDS} project_testing GTest::gtest GTest::gmock)
  if(NOT T_LABEL)
    set(T_LABEL ${T_NAME})
  endif()
  gtest_discover_tests(${T_NAME}
    PROPERTIES LABELS ${T_LABEL}
    DISCOVERY_TIMEOUT 60)
endfunction()
