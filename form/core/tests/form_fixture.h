// The fixture of the object model's tests: a root with a form object under it and a
// document that the form names, over the stand-in classes.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "form/core/form_document.h"
#include "form/core/form_module.h"
#include "form/core/tests/stand_in_classes.h"

namespace formtest {

// A root with a form object under it and a document that the form names.
struct FormFixture : ::testing::Test {
  FormDocument document{};
  FormObject* root = nullptr;
  FormObject* form = nullptr;

  void SetUp() override {
    RegisterStandInClasses();
    document.flagsA = FORMA_DESIGN;
    Log().clear();
    Logging() = false;
    Answer() = nullptr;
    root = FomCreateObject("BaseForm", nullptr, FALSE);
    form = FomCreateObject("Form", root, FALSE);
    FomSendMessage(form, FOMM_SETDOCUMENT, reinterpret_cast<LPARAM>(&document), 0);
  }
  void TearDown() override {
    Logging() = false;
    Answer() = nullptr;
    if (root) FomDestroyObject(root);
  }

  FormObject* Add(LPCSTR cls, FormObject* parent, LPCSTR name = nullptr) {
    FormObject* o = FomCreateObject(cls, parent, FALSE);
    if (o && name) FomSendMessage(o, FOMM_SETNAME, reinterpret_cast<LPARAM>(name), 0);
    return o;
  }
  static std::vector<UINT> Messages(FormObject* only = nullptr) {
    std::vector<UINT> out;
    for (const Sent& s : Log())
      if (!only || s.object == only) out.push_back(s.message);
    return out;
  }
  static std::string Name(FormObject* o) {
    char name[FOM_NAMESIZE] = "";
    FomGetProp(o, FOMP_NAME, name, sizeof name);
    return name;
  }
};

// The kernel's date and time pictures as a German desktop gives them to the module (a test
// without the kernel has none), for the life of the object.
struct GermanDateFormats {
  decltype(formModule.dateFormat) date;
  decltype(formModule.timeFormat) time;
  WORD type;
  GermanDateFormats() : type(formModule.dateFormatType) {
    std::memcpy(date, formModule.dateFormat, sizeof date);
    std::memcpy(time, formModule.timeFormat, sizeof time);
    lstrcpyn(formModule.dateFormat, "dd.MM.yyyy", sizeof formModule.dateFormat);
    lstrcpyn(formModule.timeFormat, "HH:mm:ss", sizeof formModule.timeFormat);
    formModule.dateFormatType = 1;
  }
  ~GermanDateFormats() {
    std::memcpy(formModule.dateFormat, date, sizeof date);
    std::memcpy(formModule.timeFormat, time, sizeof time);
    formModule.dateFormatType = type;
  }
};

}  // namespace formtest
