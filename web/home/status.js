// A stored work's status in one line, with the action its card offers and the page that action opens.
// Pure: reads only the record.
import { numbers, tally } from "../studio/index.js";
import { craftOfWork } from "../work/record.js";
import { finishedOf, storedSpec, zoneMarks } from "../work/sanitise.js";

// The action and page of a work with beads and no progress yet, by the step it was left on.
const resume = {
  prep: ["去备豆", "prep"],
  make: ["开始拼", "make"],
  retouch: ["接着修", "retouch"],
};

/**
 * {total, made, text, cta, to} of a valid record: its beads, the beads of the colours marked done, the
 * status line, the card's action label and the page the action opens. Boards are tallied with the
 * record's plates (29 pegs when it has no specification), from progress fields cleaned as a restore
 * cleans them.
 */
export function stateOf(record) {
  const { boards, total, made, colors } = tally({
    cells: record.cells,
    w: record.w,
    h: record.h,
    plate: storedSpec(record.spec).plate,
    zoneDone: zoneMarks(record.zoneDone),
    finished: finishedOf(record.finished),
  });
  const word = numbers[craftOfWork(record)];
  const status = (text, cta, to) => ({ total, made, text, cta, to });
  if (total === 0) return status("还没有画", "接着画", "retouch");
  if (made === total) return status(`${total} ${word}全部拼好了`, "晒一晒", "export");
  if (made > 0) {
    const board = boards.findIndex((b) => b.made < b.total);
    return status(`第 ${board + 1} 块板，拼了 ${made} ${word}`, "继续拼", "make");
  }
  const [cta, to] = Object.hasOwn(resume, record.stage) ? resume[record.stage] : ["接着调", "adjust"];
  return status(`${total} ${word}，${colors.size} 种颜色`, cta, to);
}
