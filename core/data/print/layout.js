// The print layout: called as a function of the printable width and height in CSS pixels
// and the options { pageNumbers, breakBeforeH1 }, it moves the children of the page's
// article into sheets of class "kimbet-sheet", one per printed page (the page's own sheet
// breaks the page after each), repeats table heads, keeps a heading with the block after
// it, and answers { pages, headings } with where each level-1 to level-3 heading landed.
(function (width, height, options) {
  const pageNumbers = Boolean(options && options.pageNumbers);
  const breakBeforeH1 = Boolean(options && options.breakBeforeH1);
  const vertical = document.documentElement.hasAttribute("data-vertical");
  const footer = pageNumbers ? 24 : 0;
  const article = document.querySelector("article");
  const blocks = Array.from(article.children);

  const style = document.createElement("style");
  style.textContent =
    `body{font-size:11pt}article{width:${width}px;max-width:none;margin:0;padding:0}` +
    `.kimbet-sheet{width:${width}px}img{max-height:${height - 48}px}`;
  if (vertical) {
    style.textContent +=
      "html[data-vertical]{writing-mode:horizontal-tb}" +
      "html[data-vertical] article{max-height:none;margin:0;padding:0}" +
      `.kimbet-sheet{writing-mode:vertical-rl;width:auto;height:${height - 4}px;` +
      `padding:0 .6em ${footer}px 0;margin-left:auto}.kimbet-sheet>:first-child{margin-right:0}` +
      `html[data-vertical] img{max-width:${width - 48}px;max-height:100%}`;
  }
  document.head.appendChild(style);

  const isHeading = (element) => /^H[1-6]$/.test(element.tagName);

  // A heading's plain title: formulas as their TeX source between dollar signs.
  const title = (heading) => {
    const copy = heading.cloneNode(true);
    for (const formula of Array.from(copy.querySelectorAll(".katex"))) {
      const source = formula.querySelector('annotation[encoding="application/x-tex"]');
      if (source) formula.replaceWith(document.createTextNode(`$${source.textContent}$`));
    }
    for (const hidden of Array.from(copy.querySelectorAll(".katex-mathml, annotation"))) {
      hidden.remove();
    }
    return copy.textContent.replace(/\s+/g, " ").trim();
  };

  // Only the open sheet stands in the page while it is filled: the full ones wait outside
  // it, so that measuring the open sheet costs as much on the thousandth page as on the
  // first. They come back, in order, once every block has its place, and are not laid out
  // for the screen again: where a heading stands on its sheet is noted as the sheet is
  // closed, the sheet being laid out the same among the others.
  const full = [];
  const headings = [];
  let sheet = null;
  const makeSheet = () => {
    const made = document.createElement("div");
    made.className = "kimbet-sheet";
    return made;
  };
  // Notes the level-1 to level-3 headings of the open sheet before `end` (all when null),
  // as the sheet that is closed next.
  const noteHeadings = (end = null) => {
    let top = null;
    for (let child = sheet.firstElementChild; child !== end; child = child.nextElementSibling) {
      if (!/^H[1-3]$/.test(child.tagName)) continue;
      const text = title(child);
      if (!text) continue;
      if (top === null) top = sheet.getBoundingClientRect().top;
      const y = child.getBoundingClientRect().top - top;
      headings.push({ level: Number(child.tagName[1]), text, sheet: full.length, y });
    }
  };
  const openSheet = () => {
    if (sheet) {
      if (sheet.firstChild) noteHeadings();
      sheet.remove();
      if (sheet.firstChild) full.push(sheet);
    }
    sheet = makeSheet();
    article.appendChild(sheet);
  };
  // Closes the part of the open sheet before its child `first` as a full sheet, while the
  // sheet is laid out; `first` and what follows it stay in the page, where they were laid
  // out, and go on filling the next sheet.
  const closeBefore = (first) => {
    if (first === sheet.firstChild) return;
    noteHeadings(first);
    const closed = makeSheet();
    while (sheet.firstChild !== first) closed.appendChild(sheet.firstChild);
    full.push(closed);
  };
  const overflows = () => {
    const box = sheet.getBoundingClientRect();
    return vertical ? box.width > width - 4 : box.height > height - 4 - footer;
  };
  // Moves `block`, the last child of the open sheet, on to the next sheet, with a heading
  // that stands just before it.
  const moveOn = (block) => {
    const before = block.previousElementSibling;
    closeBefore(before && isHeading(before) ? before : block);
  };

  // Cuts a vertical paragraph before its first character outside the sheet, found by
  // bisection over its characters (a surrogate pair is one), and answers the rest as a new
  // paragraph; null when it cannot be cut.
  const cut = (paragraph) => {
    const edge = sheet.getBoundingClientRect().right - (width - 4);
    const places = [];
    const walker = document.createTreeWalker(paragraph, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      for (let i = 0; i < node.data.length; i++) {
        const unit = node.data.charCodeAt(i);
        if (unit < 0xdc00 || unit > 0xdfff) places.push([node, i]);
      }
    }
    const range = document.createRange();
    const outside = ([node, i]) => {
      const high = node.data.charCodeAt(i) >> 10 === 0x36;
      range.setStart(node, i);
      range.setEnd(node, Math.min(i + (high ? 2 : 1), node.data.length));
      // A character that takes no room (collapsed white space) has no box to lie outside.
      const boxes = range.getClientRects();
      return boxes.length > 0 && range.getBoundingClientRect().left < edge;
    };
    let low = 0;
    let high = places.length;
    while (low < high) {
      const middle = Math.floor((low + high) / 2);
      if (outside(places[middle])) high = middle;
      else low = middle + 1;
    }
    if (low === 0 || low === places.length) return null;
    const [node, offset] = places[low];
    // Ruby and upright figures stay whole: the rest starts before them.
    const whole = node.parentElement.closest("ruby, .tcy");
    if (whole && whole !== paragraph && paragraph.contains(whole)) range.setStartBefore(whole);
    else range.setStart(node, offset);
    range.setEnd(paragraph, paragraph.childNodes.length);
    const before = document.createRange();
    before.setStart(paragraph, 0);
    before.setEnd(range.startContainer, range.startOffset);
    if (before.toString() === "") return null;
    const rest = paragraph.cloneNode(false);
    rest.appendChild(range.extractContents());
    return rest;
  };

  // Lets a block fill sheets: a vertical paragraph that overflows is cut, its rest going on
  // to new sheets. Answers the block's last part.
  const fill = (block) => {
    while (vertical && block.tagName === "P" && overflows()) {
      const rest = cut(block);
      if (!rest) break;
      openSheet();
      sheet.appendChild(rest);
      block = rest;
    }
    return block;
  };

  // A table cut by rows, each part opening with a copy of the head.
  const splitTable = (table) => {
    const rows = [];
    for (const body of Array.from(table.tBodies)) rows.push(...Array.from(body.rows));
    const openPart = () => {
      const part = table.cloneNode(false);
      part.appendChild(table.tHead.cloneNode(true));
      const body = document.createElement("tbody");
      part.appendChild(body);
      sheet.appendChild(part);
      return body;
    };
    let body = openPart();
    for (const row of rows) {
      body.appendChild(row);
      if (!overflows() || (body.rows.length <= 1 && sheet.children.length <= 1)) continue;
      if (body.rows.length === 1) {
        moveOn(body.parentNode);
        continue;
      }
      row.remove();
      openSheet();
      body = openPart();
      body.appendChild(row);
    }
  };

  article.replaceChildren();
  openSheet();
  for (const block of blocks) {
    if (!vertical && block.tagName === "TABLE" && block.tHead && block.tBodies.length > 0) {
      splitTable(block);
      continue;
    }
    if (breakBeforeH1 && block.tagName === "H1" && sheet.children.length > 0) openSheet();
    sheet.appendChild(block);
    const last = fill(block);
    if (overflows() && sheet.children.length > 1) {
      moveOn(last);
      fill(last);
    }
  }

  noteHeadings();
  article.replaceChildren(...full, sheet);
  const sheets = Array.from(article.children);
  if (vertical) style.textContent += `.kimbet-sheet{width:${width}px}`;
  if (pageNumbers) {
    style.textContent +=
      `.kimbet-sheet{position:relative;min-height:${height - 4}px}` +
      ".kimbet-page-number{position:absolute;left:0;right:0;bottom:0;text-align:center;" +
      "font:9pt/1 -apple-system,BlinkMacSystemFont,'Segoe UI','PingFang SC','Microsoft YaHei'," +
      "sans-serif;color:var(--ink-faint);writing-mode:horizontal-tb}";
    sheets.forEach((each, index) => {
      const number = document.createElement("div");
      number.className = "kimbet-page-number";
      number.textContent = `${index + 1} / ${sheets.length}`;
      each.appendChild(number);
    });
  }

  return { pages: sheets.length, headings };
})
