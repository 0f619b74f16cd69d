# Each worked example docs/examples/GUIDE.cpp or GUIDE_TOPIC.cpp is quoted whole, as a cpp
# block, in docs/GUIDE.md. -DDOCS=<docs directory>
file(GLOB examples ${DOCS}/examples/*.cpp)
foreach(example IN LISTS examples)
    get_filename_component(name ${example} NAME_WE)
    string(REGEX REPLACE "_.*" "" guide_name ${name})
    file(READ ${example} source)
    file(READ ${DOCS}/${guide_name}.md guide)
    string(FIND "${guide}" "```cpp\n${source}```\n" at)
    if(at LESS 0)
        message(SEND_ERROR
            "docs/${guide_name}.md does not quote docs/examples/${name}.cpp as it stands")
    endif()
endforeach()
