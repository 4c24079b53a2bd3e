// Placed in the real page by the host's test build after page_road.js: once the home page's demo is
// drawn and on screen, goes to the adjust page and back home, then reports where a point of the demo's
// picture stands in the window and the colour drawn there (the test compares the screen with it).
road(async (report, { $, until }) => {
  const app = await import(new URL("/app.js", location.href).href);
  await until(() => app.S.opened && app.S.cells);
  const frames = async () => {
    for (let i = 0; i < 3; i++) await new Promise((r) => requestAnimationFrame(r));
  };
  const picture = $("demoPicture");
  // A point in a flat part of the sample picture, left of the demo's dividing bar.
  const [fx, fy] = [0.15, 0.5];
  const block = () => picture.getContext("2d").getImageData(Math.round(fx * picture.width) - 7, Math.round(fy * picture.height) - 7, 15, 15).data;
  await until(() => block()[3] === 255);
  // Shown for a few frames first: a canvas never shown keeps its picture in the web view.
  await frames();
  app.go("adjust");
  await frames();
  app.go("home");
  await frames();
  const data = block();
  if (data.some((v, i) => v !== data[i % 4])) throw new Error("the demo point is not in a flat part of the picture");
  const r = picture.getBoundingClientRect();
  report.x = Math.round(r.x + fx * r.width);
  report.y = Math.round(r.y + fy * r.height);
  report.viewHeight = innerHeight;
  report.colour = [...data.slice(0, 3)];
});
