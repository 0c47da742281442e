// Run before every unit test file. The DOM the tests run in (happy-dom 17, the last release
// that runs on Node 18) reports a selection's focus at its anchor, so a selection an editor
// writes reads back collapsed and the editor takes it up so. The focus is the range's other
// end from the anchor.
const selection = typeof document === "undefined" ? null : document.getSelection();
if (selection) {
  const focus = (of: Selection) => {
    const range = of.rangeCount > 0 ? of.getRangeAt(0) : null;
    if (!range) return null;
    const forwards = of.anchorNode === range.startContainer && of.anchorOffset === range.startOffset;
    return forwards ? { node: range.endContainer, offset: range.endOffset } : { node: range.startContainer, offset: range.startOffset };
  };
  Object.defineProperties(Object.getPrototypeOf(selection), {
    focusNode: {
      configurable: true,
      get(this: Selection) {
        return focus(this)?.node ?? null;
      },
    },
    focusOffset: {
      configurable: true,
      get(this: Selection) {
        return focus(this)?.offset ?? 0;
      },
    },
  });
}
