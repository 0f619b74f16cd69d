# Each worked example docs/examples/NAME.cpp is quoted whole, as a cpp block, in docs/NAME.md.
# -DDOCS=<docs directory>
file(GLOB examples ${DOCS}/examples/*.cpp)
foreach(example IN LISTS examples)
    get_filename_component(name ${example} NAME_WE)
    file(READ ${example} source)
    file(READ ${DOCS}/${name}.md guide)
    string(FIND "${guide}" "```cpp\n${source}```\n" at)
    if(at LESS 0)
        message(SEND_ERROR "docs/${name}.md does not quote docs/examples/${name}.cpp as it stands")
    endif()
endforeach()
