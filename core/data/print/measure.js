// The measure of a page for its pictures, as JSON text: the width of its article (or body)
// and the page's height, in CSS pixels, and the top, bottom and heading level (0 for other
// blocks) of each child of the article, from the top of the page.
(() => {
  const container = document.querySelector("article") || document.body;
  const y = window.scrollY;
  const box = container.getBoundingClientRect();
  const blocks = Array.from(container.children, (child) => {
    const at = child.getBoundingClientRect();
    const heading = /^H([1-6])$/.exec(child.tagName);
    return {
      top: Math.max(0, Math.floor(at.top + y)),
      bottom: Math.max(0, Math.ceil(at.bottom + y)),
      level: heading ? Number(heading[1]) : 0,
    };
  });
  return JSON.stringify({
    width: Math.ceil(box.right),
    height: Math.ceil(document.documentElement.scrollHeight),
    blocks,
  });
})()
