# hop_public_headers(target [PRIVATE_HEADERS name.h ...]): the headers beside
# the calling CMakeLists.txt become the target's public interface, and nothing
# else does. They are linked into a directory of the target's own in the build
# tree, under the same path as in the sources ("toolkit/xf.h"), and that
# directory, not the source root, is what the target and its users see. So an
# include of a layer the target does not link (a toolkit file including a
# win32_x11 header, common including the application) fails to compile.
function(hop_public_headers target)
    cmake_parse_arguments(P "" "" "PRIVATE_HEADERS" ${ARGN})
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    set(root ${PROJECT_BINARY_DIR}/public/${target})
    file(REMOVE_RECURSE ${root})
    file(MAKE_DIRECTORY ${root}/${rel})
    file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    foreach(header ${headers})
        get_filename_component(name ${header} NAME)
        if(NOT name IN_LIST P_PRIVATE_HEADERS)
            file(CREATE_LINK ${header} ${root}/${rel}/${name} SYMBOLIC)
        endif()
    endforeach()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        target_include_directories(${target} INTERFACE ${root})
    else()
        target_include_directories(${target} PUBLIC ${root})
    endif()
endfunction()
