// The yardstick of the terminal benchmark: a bare ncursesw program that
// draws what the program's main menu draws (a full-screen double frame and
// five lines of text, one of them highlighted), moves the highlight with
// Up and Down, shows a list screen like the set-up screen on 2 (100 names in
// five columns, a framed menu line, a status line) and ends on 4 or q.
#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <clocale>
#include <cstdio>

namespace {

constexpr int kItems = 4;
constexpr const char* kItemTexts[kItems] = {"1   Load a Dump File", "2   Generate New Programs",
                                            "3   Save a Dump File", "4   End the Program"};
enum Pairs : short { kText = 1, kHighlight, kFrame, kList };

void frame(int top, int left, int height, int width, bool twin) {
  const cchar_t* h = twin ? WACS_D_HLINE : WACS_HLINE;
  const cchar_t* v = twin ? WACS_D_VLINE : WACS_VLINE;
  mvadd_wch(top, left, twin ? WACS_D_ULCORNER : WACS_ULCORNER);
  mvhline_set(top, left + 1, h, width - 2);
  mvadd_wch(top, left + width - 1, twin ? WACS_D_URCORNER : WACS_URCORNER);
  mvvline_set(top + 1, left, v, height - 2);
  mvvline_set(top + 1, left + width - 1, v, height - 2);
  mvadd_wch(top + height - 1, left, twin ? WACS_D_LLCORNER : WACS_LLCORNER);
  mvhline_set(top + height - 1, left + 1, h, width - 2);
  mvadd_wch(top + height - 1, left + width - 1, twin ? WACS_D_LRCORNER : WACS_LRCORNER);
}

void item(int index, bool highlighted) {
  attrset(COLOR_PAIR(highlighted ? kHighlight : kText) | (highlighted ? A_BOLD : A_NORMAL));
  mvaddstr(8 + 2 * index, 27, kItemTexts[index]);
}

void main_menu(int chosen) {
  erase();
  attrset(COLOR_PAIR(kFrame));
  frame(0, 0, 25, 80, true);
  frame(2, 27, 3, 23, true);
  attrset(COLOR_PAIR(kText));
  mvaddstr(3, 29, "TIMBRALE  Main Menu");
  mvaddstr(6, 22, "New Programs From a Model Program");
  for (int i = 0; i < kItems; ++i) item(i, i == chosen);
  attrset(COLOR_PAIR(kText));
  mvaddstr(20, 18, "Enter Number  or Indicate with Arrows + Enter");
  mvaddstr(23, 24, "F1 = Help on the Selected Item");
}

void list_screen() {
  erase();
  attrset(COLOR_PAIR(kFrame));
  frame(0, 0, 25, 80, true);
  attrset(COLOR_PAIR(kList));
  for (int n = 0; n < 100; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "%2d)Program %02d", n, n);
    mvaddstr(n / 5, 2 + 15 * (n % 5), name);
  }
  attrset(COLOR_PAIR(kText));
  frame(20, 0, 3, 80, false);
  mvaddstr(21, 4, "1  Model       2  Start       3  End         4  Generate    5  Return");
  mvaddstr(23, 1, "File = tempfile.syx    MODEL =  0) Program 00    START =  0         END = 99");
}

}  // namespace

int main() {
  std::setlocale(LC_ALL, "");
  initscr();
  raw();
  noecho();
  keypad(stdscr, TRUE);
  curs_set(0);
  start_color();
  init_pair(kText, 250, 16);
  init_pair(kHighlight, 227, 16);
  init_pair(kFrame, 87, 19);
  init_pair(kList, 231, 19);
  int chosen = 0;
  main_menu(chosen);
  for (;;) {
    const int key = getch();
    if (key == 'q' || key == '4' || key == ERR) break;
    if (key == KEY_DOWN || key == KEY_UP) {
      item(chosen, false);
      chosen = (chosen + (key == KEY_DOWN ? 1 : kItems - 1)) % kItems;
      item(chosen, true);
    } else if (key == '2') {
      list_screen();
    } else if (key == '1') {
      main_menu(chosen);
    }
  }
  endwin();
  return 0;
}
