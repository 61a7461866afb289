#include "processing/page_messages.h"

#include <gtest/gtest.h>

#include "processing/page_fixture.h"

namespace ostrel::processing {
namespace {

class PageMessagesTest : public testing::PageFixture {
 protected:
  void StartWith(const std::string& referer, const std::string& host = "127.0.0.1:8080") {
    std::vector<std::pair<std::string, std::string>> vars{{"HTTP_HOST", host}};
    if (!referer.empty()) vars.emplace_back("HTTP_REFERER", referer);
    StartRequest("", "", vars);
  }
  std::string Sent() { return sink_->Text(); }  // what was flushed, no more
};

constexpr const char* kScript = "<script language=\"javascript\">\r\n";

TEST_F(PageMessagesTest, AlertBackTurnsListItemsIntoLines) {
  AlertBack("<li>a</li><LI>b</Li>");
  EXPECT_EQ(Sent(), std::string(kScript) + "alert(\"a\\nb\\n\");history.back();\r\n</script>\r\n");
  EXPECT_FALSE(context_->Response->IsEnded());
}

TEST_F(PageMessagesTest, AlertTextCannotLeaveItsString) {
  AlertBack("say \"hi\"");
  EXPECT_EQ(Sent(),
            std::string(kScript) + "alert(\"say \\\"hi\\\"\");history.back();\r\n</script>\r\n");
  StartRequest("");
  AlertBack("a\\b'c\r\nd</script><script>x()</li>");
  EXPECT_EQ(Sent(), std::string(kScript) +
                        "alert(\"a\\\\b\\'c\\r\\nd<\\/script><script>x()\\n\");history.back();\r\n"
                        "</script>\r\n");
  StartRequest("");
  AlertBack("请选择正确的项目ID!");
  EXPECT_EQ(Sent(), std::string(kScript) +
                        "alert(\"请选择正确的项目ID!\");history.back();\r\n</script>\r\n");
}

TEST_F(PageMessagesTest, AlertReturnGoesBackToThisSiteOnly) {
  StartWith("http://127.0.0.1:8080/admin/Admin_ArticleGather.asp?action=config");
  AlertReturn("<li>已保存</li>");
  EXPECT_EQ(Sent(), std::string(kScript) +
                        "alert(\"已保存\\n\");location.replace(\"http://127.0.0.1:8080/admin/"
                        "Admin_ArticleGather.asp?action=config\");\r\n</script>\r\n");
  EXPECT_TRUE(context_->Response->IsEnded());

  StartWith("HTTPS://127.0.0.1:8080");
  AlertReturn("x");
  EXPECT_NE(Sent().find("location.replace(\"HTTPS://127.0.0.1:8080\");\r\n"), std::string::npos);

  const std::string back = std::string(kScript) + "alert(\"x\");history.back();\r\n</script>\r\n";
  for (const char* referer :
       {"", "http://evil.example/", "http://127.0.0.1:8080.evil.example/",
        "http://127.0.0.1:8080@evil.example/", "javascript:alert(1)//127.0.0.1:8080",
        "ftp://127.0.0.1:8080/", "http://127.0.0.1:9090/"}) {
    StartWith(referer);
    AlertReturn("x");
    EXPECT_EQ(Sent(), back) << referer;
    EXPECT_TRUE(context_->Response->IsEnded());
  }
  // A page without a host of its own has no address to compare with.
  StartWith("http://127.0.0.1:8080/", "");
  AlertReturn("x");
  EXPECT_EQ(Sent(), back);
}

TEST_F(PageMessagesTest, ShowErrorTableKeepsItsMarkup) {
  ShowErrorTable("<li>地址错误</li>");
  EXPECT_EQ(
      Sent(),
      "<br><br><table cellpadding=5 cellspacing=1 border=0 align=center class=tableBorder1>\r\n"
      "  <tr><th colspan=2>错误提示信息!</th></tr>\r\n"
      "  <tr><td colspan=2 align=center height=50 class=TableRow1><li>地址错误</li></td></tr>\r\n"
      "</table><br>\r\n");
  EXPECT_FALSE(context_->Response->IsEnded());
}

TEST_F(PageMessagesTest, WriteListPagerIsNotFlushed) {
  WriteListPager(2, 5, 93, 20, "", "采集");
  EXPECT_EQ(Sent(), "");
  EXPECT_EQ(Output(), "<script>ShowListPage(2,5,93,20,'','采集');</script>\r\n");
}

}  // namespace
}  // namespace ostrel::processing
