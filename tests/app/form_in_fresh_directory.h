// Tests of the whole form run it shown, in a fresh working directory of their
// own where its commands write and read "z.txt", with '.' for the decimal
// separator.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QPushButton>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include "app/chart_widget.h"
#include "app/form1.h"
#include "core/number_text.h"

class FormInFreshDirectory : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    previous_ = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir_.path()));
    SetDecimalSeparator('.');
    form_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form_));
  }
  void TearDown() override { QDir::setCurrent(previous_); }

  QTemporaryDir dir_;
  QString previous_;
  TForm1 form_;
};

// Both charts of the form hold the sample curves: created, saved and loaded.
class FormWithSampleCurves : public FormInFreshDirectory {
 protected:
  void SetUp() override {
    FormInFreshDirectory::SetUp();
    if (HasFatalFailure()) return;
    for (QPushButton* button : {form_.Button1, form_.Button2, form_.Button3}) QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(form_.Chart2->Chart().SeriesCount(), 3);
  }
};
