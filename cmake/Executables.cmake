# Every zir_* library that exists, in link order (upper layers first).
set(ZIR_ALL_LIBS)
foreach(lib zir_ui zir_dialogs zir_charts zir_bll zir_device zir_registers zir_register zir_app)
  if(TARGET ${lib})
    list(APPEND ZIR_ALL_LIBS ${lib})
  endif()
endforeach()

function(zir_add_executable name edition_lib)
  add_executable(${name} WIN32 program/main.cpp program/resources/app.qrc)
  target_link_libraries(${name} PRIVATE ${ZIR_ALL_LIBS} ${edition_lib})
  if(WIN32)
    target_sources(${name} PRIVATE program/resources/${name}.rc)
  endif()
endfunction()

zir_add_executable(ZirvaneIcViewer_Inner zir_edition_inner)
zir_add_executable(ZirvaneIcViewer zir_edition_public)
